// Every signal that kestrova handles, in one place; the running command as
// the handlers see it; and the one way out that does not pass through the
// services.
#pragma once

#include <sys/types.h>

namespace platform_linux {

// Installed at start, with a terminal or without one.
void InstallSignalHandlers();

// The command interpreter that runs now, the leader of its own process
// group; 0 for none. `master` is its pseudo-terminal, -1 for none. Signals
// that end us hang it up too, and a suspend stops it with us.
void SetRunningCommand(pid_t interpreter, int master);
// The process group that its pseudo-terminal has in the foreground.
void NoteForegroundGroup(pid_t group);
// The interpreter has been waited for; its groups are still known.
void ForgetInterpreter();

// Hangs up the command's process groups as a closing terminal does (SIGHUP
// and SIGCONT), kills what is still there after a short grace, and forgets
// the command. Safe inside a signal handler.
void HangUpCommand();

// Readable when a handler has left something for the main line: a child
// changed state, or we were continued after a suspend.
[[nodiscard]] int WakeDescriptor();
// Empties the wake pipe; true when we were continued since the last call,
// so that the terminal shows nothing of ours any more.
[[nodiscard]] bool TakeResumed();

// True when the terminal was resized since the last call (SIGWINCH, which
// also wakes the relay).
[[nodiscard]] bool TakeResized();

// Stops the program as the terminal's suspend character does, unless its
// process group is orphaned. Returns when continued.
void Suspend();

// Ends the program at once with exit code 1: the running command hung up,
// the terminal given back. For a terminal that hung up or fails, and for
// the signals that end us. Safe inside a signal handler.
[[noreturn]] void EndAtOnce();

}  // namespace platform_linux
