// kcommand's core: runs the command tail that the interpreter was started
// with ("/C" and one command line) over the seam in shell_platform.h.
#pragma once

#include "shell/shell_platform.h"

namespace shell {

// Exit codes of the interpreter.
constexpr int kExitRan = 0;      // a command ran (see DirExitCode for DIR)
constexpr int kExitRefused = 1;  // a refused line, a failed write or DIR
constexpr int kExitUsage = 2;    // no "/C": the usage message was printed

// Runs `tail`: blanks, "/C" in either case, then one command line. On DOS
// the tail is the one in the program segment prefix; on Linux the arguments
// joined with one blank. A line that begins with a quotation mark is
// rewritten in place (see DropOuterQuotes). Returns the exit code.
[[nodiscard]] int RunCommandTail(char* tail, size_t length);

// Ends a run whose memory ran out, where a host's allocation can fail:
// what was listed so far is written, then "Out of memory" on standard
// error. Returns the exit code.
[[nodiscard]] int ReportOutOfMemory();

}  // namespace shell
