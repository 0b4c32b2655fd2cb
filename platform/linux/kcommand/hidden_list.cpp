/*
 * Loads a folder's list once, so that later lookups need no file access. Read checks the file's
 * type and size and passes its bytes to FromContents, which splits them into lines and sorts the
 * names; Lists depends on that order. A file that cannot be opened or read gives an empty list,
 * not an error.
 */
#include "platform/linux/kcommand/hidden_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform_linux {
namespace {

constexpr char kHiddenListName[] = ".hidden";

[[nodiscard]] bool CanBeAName(const char* line, size_t length) {
  if (length == 0 || length > NAME_MAX) return false;
  if (line[0] == '.' && (length == 1 || (length == 2 && line[1] == '.'))) {
    return false;
  }
  return std::memchr(line, '/', length) == nullptr &&
         std::memchr(line, '\0', length) == nullptr;
}

// The file's bytes, up to one more than `expected`: one that grows while it
// is read is taken as far as that.
[[nodiscard]] bool ReadUpTo(int file, size_t expected, std::string& bytes) {
  // The spare byte reveals growth: a file of exactly the capacity that grows fills one byte more
  // and fails the last check.
  bytes.resize(expected + 1);
  size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = read(file, &bytes[filled], bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    filled += size_t(count);
  }
  // A file that shrank meanwhile leaves fewer bytes than expected; the unfilled rest is cut off.
  bytes.resize(filled);
  return filled <= kHiddenListCapacity;
}

}  // namespace

HiddenList HiddenList::FromContents(const char* contents, size_t length) {
  HiddenList list;
  const char* end = contents + length;
  for (const char* line = contents; line < end;) {
    const char* lineEnd =
        static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
    // The last line needs no line feed: "a\nb" gives both names.
    if (lineEnd == nullptr) lineEnd = end;
    if (CanBeAName(line, size_t(lineEnd - line))) {
      list.names_.emplace_back(line, size_t(lineEnd - line));
    }
    line = lineEnd + 1;
  }
  std::sort(list.names_.begin(), list.names_.end());
  return list;
}

HiddenList HiddenList::Read(int folder) {
  // O_NONBLOCK: a FIFO by that name must not hold the listing up.
  const int file = openat(folder, kHiddenListName,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return {};
  struct stat status {};
  std::string bytes;
  // The order matters: status is used only once fstat has filled it, and the size is limited
  // before ReadUpTo allocates for it.
  const bool read = fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                    status.st_size <= off_t(kHiddenListCapacity) &&
                    ReadUpTo(file, size_t(status.st_size), bytes);
  close(file);
  if (!read) return {};
  return FromContents(bytes.data(), bytes.size());
}

bool HiddenList::Lists(const char* name) const {
  // Names compare byte by byte, so case counts, in the same order that the sort used.
  return std::binary_search(names_.begin(), names_.end(), name);
}

}  // namespace platform_linux
