// Examining the entries of the listed folder: each one's status and DOS
// attributes, a batch at a time, a large batch on a few threads.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/kcommand/attribute_sources.h"
#include "platform/linux/kcommand/hidden_list.h"

namespace platform_linux {

[[nodiscard]] inline bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' &&
         (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// One name read from the directory and what examining it found.
struct Examined {
  std::string name;
  unsigned char type = DT_UNKNOWN;  // from readdir
  bool vanished = false;            // removed before it was examined
  bool statusKnown = false;         // else the folder may not be searched
  struct stat status {};
  uint8_t attributes = 0;
};

// The listed folder while its entries are examined. Entering it makes it
// the current folder, so that each extended attribute is looked up by the
// entry's name alone; leaving it goes back to the folder we started in.
class Examiner {
 public:
  // Decides, once for the folder, where its entries' attributes come from,
  // and reads its ".hidden" list; without `storedBitsTested`, neither: the
  // entries get the name and mode rules and cost one lookup each.
  void Enter(int folderDescriptor, bool storedBitsTested);
  void Leave();

  void Examine(Examined& examined) const;
  // The first `count` of `batch`.
  void ExamineBatch(std::vector<Examined>& batch, size_t count);

 private:
  [[nodiscard]] std::optional<uint8_t> StoredAttributes(
      const char* name, const struct stat& status) const;

  class Crew;
  // The threads that share large batches, from the first one on to the
  // end of the listing; joined when it is let go.
  std::shared_ptr<Crew> crew_;
  int folder_ = -1;
  int lookupFolder_ = -1;  // AT_FDCWD or folder_
  int startingFolder_ = -1;
  dev_t device_ = 0;  // of the folder: an entry on another is a mount point
  // Null where the folder is not the current one, so that no entry may be
  // looked up by its name alone, and where no stored bit is tested.
  const AttributeSource* source_ = nullptr;
  HiddenList hidden_;
};

}  // namespace platform_linux
