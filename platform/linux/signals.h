// Every signal that kestrova handles, in one place, and the one way out
// that does not pass through the services.
#pragma once

#include <sys/types.h>

namespace platform_linux {

// Every way out that a signal takes gives the terminal back first.
void InstallSignalHandlers();

// The command interpreter that runs now; 0 for none. Signals that end us
// end it too.
void SetRunningChild(pid_t child);

// Ends the program at once with exit code 1: the running child hung up, the
// terminal given back. For a terminal that hung up or fails, and for the
// signals that end us. Safe inside a signal handler.
[[noreturn]] void EndAtOnce();

}  // namespace platform_linux
