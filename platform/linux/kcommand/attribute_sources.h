// Where the entries of a folder keep their DOS attributes: one row for each
// kind of file system, chosen once for the listed folder (and once for each
// mount point among its entries), never tried one after another per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/linux/kcommand/attribute_values.h"

namespace platform_linux {

enum class SourceKind : uint8_t {
  kFatIoctl,           // FAT_IOCTL_GET_ATTRIBUTES on the opened entry
  kExtendedAttribute,  // a value, decoded by its form
  kNameAndMode,        // nothing stored: the name and the mode tell
};

struct AttributeSource {
  const char* fileSystems;  // what the row is for, as the README names it
  SourceKind kind;
  const char* attributeName;  // kExtendedAttribute only
  AttributeValue form;        // kExtendedAttribute only
  uint8_t bitsGiven;          // the others come from the file type
};

// The row for the folder open as `folder`, from fstatfs's f_type and, where
// that leaves it open (FUSE, a file system with user extended attributes, a
// kernel that may refuse the ioctl), one question to the folder itself.
[[nodiscard]] const AttributeSource& SourceOf(int folder);

// The attributes that `source` gives for the entry `name` of the current
// folder, or nothing where it has none for it (or is kNameAndMode). The
// entry is looked up by its name alone. Safe on several threads at once.
[[nodiscard]] std::optional<uint8_t> AttributesFrom(
    const AttributeSource& source, int folder, const char* name);

// The same for an entry already open as `descriptor`.
[[nodiscard]] std::optional<uint8_t> AttributesOfOpen(
    const AttributeSource& source, int descriptor);

// Whether the mount that holds `folder` leaves hidden entries out of its
// folders (ntfs3's "nohidden", which /proc/self/mountinfo shows).
[[nodiscard]] bool MountLeavesHiddenOut(int folder);

}  // namespace platform_linux
