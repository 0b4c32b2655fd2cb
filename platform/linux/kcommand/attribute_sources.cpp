#include "platform/linux/kcommand/attribute_sources.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/shell_platform.h"

namespace platform_linux {
namespace {

using shell::kArchive;
using shell::kDirectory;
using shell::kHidden;
using shell::kReadOnly;
using shell::kSystem;

// f_type values that <linux/magic.h> leaves out.
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfs3Magic = 0x7366746E;    // "ntfs"
constexpr long kOldNtfsMagic = 0x5346544E;  // "NTFS", the driver before ntfs3
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb3Magic = 0xFE534D42;
constexpr long kFuseMagic = 0x65735546;

constexpr uint8_t kStoredBits = kReadOnly | kHidden | kSystem | kArchive;
constexpr uint8_t kFatBits = kStoredBits | kDirectory;
// Longer values are none of the forms and are not read.
constexpr size_t kValueCapacity = 256;

enum SourceRow : size_t {
  kFat,
  kExfat,
  kNtfs3,
  kNtfs3g,
  kCifs,
  kSamba,
  kNameRules,
};

// file systems, kind, extended attribute, its form, bits it gives
constexpr AttributeSource kSources[] = {
    {"vfat, msdos", SourceKind::kFatIoctl, nullptr, AttributeValue::kOneByte,
     kFatBits},
    {"exfat", SourceKind::kFatIoctl, nullptr, AttributeValue::kOneByte,
     kFatBits},
    {"ntfs3", SourceKind::kExtendedAttribute, "system.dos_attrib",
     AttributeValue::kOneByte, kStoredBits},
    {"ntfs-3g", SourceKind::kExtendedAttribute, "system.ntfs_attrib_be",
     AttributeValue::kBigEndian32, kStoredBits},
    {"cifs, smb3", SourceKind::kExtendedAttribute, "user.cifs.dosattrib",
     AttributeValue::kHostOrder32, kStoredBits},
    {"user extended attributes", SourceKind::kExtendedAttribute,
     "user.DOSATTRIB", AttributeValue::kSamba, kStoredBits},
    {"elsewhere", SourceKind::kNameAndMode, nullptr, AttributeValue::kOneByte,
     0},
};

[[nodiscard]] std::optional<uint8_t> Decoded(const AttributeSource& source,
                                             const uint8_t* value,
                                             ssize_t length) {
  if (length < 0) return std::nullopt;
  const auto bits = DecodeAttributeValue(source.form, value, size_t(length));
  if (!bits) return std::nullopt;
  return uint8_t(*bits & source.bitsGiven);
}

[[nodiscard]] std::optional<uint8_t> FatIoctl(int descriptor) {
  uint32_t attributes = 0;
  if (ioctl(descriptor, FAT_IOCTL_GET_ATTRIBUTES, &attributes) != 0) {
    return std::nullopt;
  }
  return uint8_t(attributes & kFatBits);
}

// Whether the folder itself answers `source`: the one question that tells
// a FUSE driver, or a file system without user extended attributes.
[[nodiscard]] bool Answers(const AttributeSource& source, int folder) {
  if (source.kind != SourceKind::kExtendedAttribute ||
      source.form != AttributeValue::kSamba) {
    return AttributesOfOpen(source, folder).has_value();
  }
  // Any folder may lack Samba's value; only a file system that refuses
  // user extended attributes says so for all its entries.
  return fgetxattr(folder, source.attributeName, nullptr, 0) >= 0 ||
         (errno != ENOTSUP && errno != EOPNOTSUPP);
}

[[nodiscard]] SourceRow RowOf(int folder) {
  struct statfs system {};
  if (fstatfs(folder, &system) != 0) return kNameRules;
  const auto answers = [folder](SourceRow row) {
    return Answers(kSources[row], folder);
  };
  switch (long(system.f_type)) {
    case MSDOS_SUPER_MAGIC:
      return kFat;
    case kExfatMagic:  // older kernels refuse the ioctl
      return answers(kExfat) ? kExfat : kNameRules;
    case kNtfs3Magic:
    case kOldNtfsMagic:
      return answers(kNtfs3) ? kNtfs3 : kNameRules;
    case kCifsMagic:
    case kSmb3Magic:
      if (answers(kCifs)) return kCifs;
      break;
    case kFuseMagic:
      if (answers(kNtfs3g)) return kNtfs3g;
      break;
    default:
      break;
  }
  return answers(kSamba) ? kSamba : kNameRules;
}

// Whether the comma-separated `options` hold `option`.
[[nodiscard]] bool HoldsOption(const char* options, const char* option) {
  const size_t length = std::strlen(option);
  for (const char* at = options; *at != '\0';) {
    const char* end = std::strchr(at, ',');
    const size_t size = end != nullptr ? size_t(end - at) : std::strlen(at);
    if (size == length && std::strncmp(at, option, length) == 0) return true;
    if (end == nullptr) break;
    at = end + 1;
  }
  return false;
}

// Whether a line of mountinfo (ID, parent, major:minor, root, mount point,
// mount options, optional fields up to "-", type, source, super options)
// is of `device` and holds the option "nohidden".
[[nodiscard]] bool LeavesHiddenOut(char* line, const char* device) {
  char* rest = nullptr;
  const char* field = strtok_r(line, " \n", &rest);
  for (int i = 1; field != nullptr && i < 3; ++i) {
    field = strtok_r(nullptr, " \n", &rest);
  }
  if (field == nullptr || std::strcmp(field, device) != 0) return false;
  for (int i = 3; field != nullptr && i < 6; ++i) {
    field = strtok_r(nullptr, " \n", &rest);
  }
  if (field == nullptr) return false;
  if (HoldsOption(field, "nohidden")) return true;
  while (field != nullptr && std::strcmp(field, "-") != 0) {
    field = strtok_r(nullptr, " \n", &rest);
  }
  for (int i = 0; field != nullptr && i < 3; ++i) {
    field = strtok_r(nullptr, " \n", &rest);
  }
  return field != nullptr && HoldsOption(field, "nohidden");
}

}  // namespace

const AttributeSource& SourceOf(int folder) { return kSources[RowOf(folder)]; }

std::optional<uint8_t> AttributesFrom(const AttributeSource& source, int folder,
                                      const char* name) {
  if (source.kind == SourceKind::kExtendedAttribute) {
    // Relative to the listed folder, the current one: the kernel looks up
    // one name instead of walking the whole path for every entry.
    uint8_t value[kValueCapacity];
    return Decoded(source, value,
                   lgetxattr(name, source.attributeName, value, sizeof(value)));
  }
  if (source.kind != SourceKind::kFatIoctl) return std::nullopt;
  const int descriptor =
      openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  const auto attributes = AttributesOfOpen(source, descriptor);
  close(descriptor);
  return attributes;
}

std::optional<uint8_t> AttributesOfOpen(const AttributeSource& source,
                                        int descriptor) {
  switch (source.kind) {
    case SourceKind::kFatIoctl:
      return FatIoctl(descriptor);
    case SourceKind::kExtendedAttribute: {
      uint8_t value[kValueCapacity];
      return Decoded(
          source, value,
          fgetxattr(descriptor, source.attributeName, value, sizeof(value)));
    }
    case SourceKind::kNameAndMode:
      break;
  }
  return std::nullopt;
}

bool MountLeavesHiddenOut(int folder) {
  struct stat status {};
  if (fstat(folder, &status) != 0) return false;
  char device[32];
  std::snprintf(device, sizeof(device), "%u:%u", major(status.st_dev),
                minor(status.st_dev));
  FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
  if (mounts == nullptr) return false;
  char* line = nullptr;
  size_t capacity = 0;
  bool leavesOut = false;
  while (!leavesOut && getline(&line, &capacity, mounts) > 0) {
    leavesOut = LeavesHiddenOut(line, device);
  }
  std::free(line);
  std::fclose(mounts);
  return leavesOut;
}

}  // namespace platform_linux
