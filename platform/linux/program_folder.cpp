/*
 * Finds the folder of an executable by trying one source after another, with an empty string as
 * the sign of failure that sends the search on. Links are resolved where possible before the last
 * component is cut off, so a linked program leads to its real folder.
 */
#include "platform/linux/program_folder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform_linux {

namespace {

// "/usr/bin/x" gives "/usr/bin", "/x" gives "/", and "x" gives an empty string.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FromProc() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? FolderOf(std::string(path, size_t(length))) : "";
}

std::string FromName(const std::string& invokedAs) {
  // A relative name is resolved against the current folder, so a change of folder beforehand would
  // mislead this.
  char* resolved = realpath(invokedAs.c_str(), nullptr);
  if (resolved == nullptr) return FolderOf(invokedAs);
  std::string folder = FolderOf(resolved);
  std::free(resolved);
  return folder;
}

bool IsProgram(const std::string& path) {
  struct stat status {};
  // Folders usually pass X_OK too, hence the test for a regular file.
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string entries = path == nullptr ? "" : path;
  for (size_t start = 0; !name.empty() && start <= entries.size();) {
    size_t end = entries.find(':', start);
    if (end == std::string::npos) end = entries.size();
    std::string folder = entries.substr(start, end - start);
    if (!folder.empty() && folder[0] == '/' && IsProgram(folder + "/" + name)) {
      return folder + "/" + name;
    }
    // At the last entry this steps past the size, which ends the loop.
    start = end + 1;
  }
  return "";
}

std::string ProgramFolder(const std::string& invokedAs) {
  std::string folder = FromProc();
  if (!folder.empty()) return folder;
  if (invokedAs.find('/') != std::string::npos) return FromName(invokedAs);
  std::string found = FindOnPath(invokedAs);
  return found.empty() ? "" : FromName(found);
}

}  // namespace platform_linux
