#include "platform/linux/program_folder.h"

#include <limits.h>
#include <unistd.h>

namespace platform_linux {

std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string folder = ".";
  if (length > 0) {
    folder.assign(path, size_t(length));
    folder.erase(folder.rfind('/') == std::string::npos ? 0
                                                        : folder.rfind('/'));
  }
  return folder;
}

}  // namespace platform_linux
