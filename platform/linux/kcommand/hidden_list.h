// The names that a folder's ".hidden" file lists, one a line, as the Linux
// desktop's file managers read it: each of them is hidden in that folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform_linux {

// A larger ".hidden" is no list that a file manager wrote, and is not read.
constexpr size_t kHiddenListCapacity = 1 << 20;

class HiddenList {
 public:
  // The names in `contents`: the lines between line feeds, each exactly as
  // written. A line that cannot be a name in a folder (empty, "." or "..",
  // holding a '/' or a NUL, longer than a name may be) hides nothing.
  [[nodiscard]] static HiddenList FromContents(const char* contents,
                                               size_t length);

  // The list of the folder open as `folder`: its ".hidden" when that is a
  // regular file (a link is not followed) of at most kHiddenListCapacity
  // bytes that can be read; else an empty list.
  [[nodiscard]] static HiddenList Read(int folder);

  // Whether `name` is listed. Safe to call from several threads at once.
  [[nodiscard]] bool Lists(const char* name) const;

  [[nodiscard]] bool empty() const { return names_.empty(); }

 private:
  std::vector<std::string> names_;  // sorted
};

}  // namespace platform_linux
