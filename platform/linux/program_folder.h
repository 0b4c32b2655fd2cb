// Where the kestrova executable lives, so that the kcommand installed
// beside it is found.
#pragma once

#include <string>

namespace platform_linux {

// The folder of the running executable, without a slash at the end.
[[nodiscard]] std::string ProgramFolder();

}  // namespace platform_linux
