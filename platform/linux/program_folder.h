// Where the kestrova executable lives, so that the kcommand installed
// beside it is found; and where a program named without a folder is.
#pragma once

#include <string>

namespace platform_linux {

// The folder of the running executable, without a slash at the end: from
// /proc/self/exe; else from the name it was started by (`invokedAs`, its
// argv[0]) when that holds a slash; else the folder on PATH that holds a
// program of that name. Never the current folder by default: empty when
// none of these finds it.
[[nodiscard]] std::string ProgramFolder(const std::string& invokedAs);

// The program `name` (without a slash) in the first absolute folder of
// PATH that holds one; empty when none does. An empty or relative entry of
// PATH, which would be the current folder, is passed over.
[[nodiscard]] std::string FindOnPath(const std::string& name);

}  // namespace platform_linux
