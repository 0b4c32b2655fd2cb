// Starting the command interpreter as a child process, directly (never
// through /bin/sh), on a pseudo-terminal of the screen's size or on our own
// standard handles, and waiting for it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform_linux {

// The child's argument words and environment, made before fork() because
// the child may only make async-signal-safe calls.
struct Command {
  std::vector<std::string> words;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// `program` with the run switch and `commandLine` as its words, and our
// environment with LINES and COLUMNS of the PC screen.
[[nodiscard]] Command MakeCommand(const char* program,
                                  const uint8_t* commandLine, size_t length);

// The pseudo-terminal a child runs on: the screen's size, and the settings
// our own terminal had before raw mode.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
};
[[nodiscard]] bool OpenPseudoTerminal(PseudoTerminal& pty);

// The keys that the child's terminal still holds unread once every holder
// has closed it: its input queue lasts while `master` is open, and a side
// opened again reads it out.
[[nodiscard]] std::string TakeUnreadKeys(int master);

// Where the child runs: with a `slave`, in a session of its own with that
// pseudo-terminal (whose other side is `master`) as its controlling
// terminal, and as those of its standard handles that are ours on the
// terminal; the other handles are ours, inherited as they are. Without
// one, on our handles, in a process group of its own.
struct ChildTerminal {
  int master = -1;
  int slave = -1;
  bool handles[3] = {false, false, false};
};

// Starts the child. Returns its pid, or -1 with `result` and errno set when
// it could not start.
[[nodiscard]] pid_t StartChild(const Command& command,
                               const ChildTerminal& terminal,
                               platform::ProgramResult& result);

enum class ChildState { kRunning, kStopped, kEnded };
// Looks at the child, waiting for a change with `wait`. An ended child is
// waited for and forgotten by the signal handlers at once; a stop is
// reported once.
[[nodiscard]] ChildState WatchChild(pid_t child, bool wait);

// What errno says about a child that could not start.
[[nodiscard]] platform::ProgramResult ResultOfError(int error);

}  // namespace platform_linux
