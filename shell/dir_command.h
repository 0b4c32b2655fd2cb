// DIR: lists the entries of a directory, a file or a pattern that pass the
// attribute filter, as they are read, then the totals.
#pragma once

#include "shell/command_line.h"
#include "shell/output.h"

namespace shell {

// Returns the exit code: kExitRan, or kExitRefused when the listing could
// not be written or was broken off at a page prompt, and where the
// machine's conventions say so, when nothing was listed or the path could
// not be opened.
[[nodiscard]] int RunDir(const ParsedCommand& command, Output& output);

}  // namespace shell
