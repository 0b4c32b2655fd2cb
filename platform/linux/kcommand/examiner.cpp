// The DOS attributes of an entry are decided in this order:
//   1. On a FAT file system (fstatfs says MSDOS_SUPER_MAGIC), the real
//      attribute byte, from FAT_IOCTL_GET_ATTRIBUTES on the entry opened
//      with O_RDONLY | O_NOFOLLOW | O_NONBLOCK.
//   2. Else, where present and well-formed, the hidden, system, read-only
//      and archive bits that Samba keeps in the user.DOSATTRIB extended
//      attribute (directory still from the file type).
//   3. Else: hidden when the name begins with '.'; read-only when the owner
//      has no write permission; directory from the file type; archive for
//      regular files; system never.
// "." and ".." are directories and nothing else, so DIR lists them as DOS
// does and DIR/A:H does not. In a folder that may be read but not searched
// (mode r--), the names and types from readdir are all there is: rule 3
// from the name. Entries are examined with lstat: a symbolic link is listed
// as itself (its own size, never a directory, no archive bit).
#include "platform/linux/kcommand/examiner.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/linux/kcommand/dos_attributes.h"
#include "shell/shell_platform.h"

namespace platform_linux {
namespace {

using shell::kArchive;
using shell::kDirectory;
using shell::kHidden;
using shell::kReadOnly;
using shell::kSystem;

constexpr char kDosAttribName[] = "user.DOSATTRIB";
// Longer values are not Samba's and are not read.
constexpr size_t kDosAttribCapacity = 256;
constexpr uint8_t kBitsFromDosAttrib = kReadOnly | kHidden | kSystem | kArchive;
constexpr uint8_t kBitsFromFat =
    kReadOnly | kHidden | kSystem | kDirectory | kArchive;

// From this many entries on, a batch is shared by up to kMostExaminers
// threads.
constexpr size_t kSharedFrom = 256;
constexpr unsigned kMostExaminers = 4;

[[nodiscard]] std::optional<uint8_t> FatAttributes(int folder,
                                                   const char* name) {
  const int descriptor =
      openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  uint32_t attributes = 0;
  const bool known =
      ioctl(descriptor, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
  close(descriptor);
  if (!known) return std::nullopt;
  return uint8_t(attributes & kBitsFromFat);
}

// Relative to the listed folder, which is the current one: the kernel
// looks up one name instead of walking the whole path for every entry.
[[nodiscard]] std::optional<uint8_t> DosAttribAttributes(const char* name) {
  uint8_t value[kDosAttribCapacity];
  const ssize_t length = lgetxattr(name, kDosAttribName, value, sizeof(value));
  if (length < 0) return std::nullopt;
  const auto attributes = ParseDosAttrib(value, size_t(length));
  if (!attributes) return std::nullopt;
  return uint8_t(*attributes & kBitsFromDosAttrib);
}

// What can be said from the name and the type that readdir gives, when the
// entry itself may not be examined.
[[nodiscard]] uint8_t AttributesFromName(const char* name, unsigned char type) {
  if (IsDotOrDotDot(name)) return kDirectory;
  uint8_t attributes = type == DT_DIR ? kDirectory : 0;
  if (type == DT_REG) attributes |= kArchive;
  if (name[0] == '.') attributes |= kHidden;
  return attributes;
}

// Asked once, of the folder itself: where its file system has no user
// extended attributes, none of its entries is asked. A mount point among
// the entries fails its own lookup alone.
[[nodiscard]] bool HasUserAttributes(int folder) {
  return fgetxattr(folder, kDosAttribName, nullptr, 0) >= 0 ||
         errno != ENOTSUP;
}

}  // namespace

// kcommand runs one command, so a starting folder that cannot be held (it
// was removed) is not needed again. A folder that may not be searched
// cannot be entered, and gives no extended attributes.
void Examiner::Enter(int folderDescriptor) {
  folder_ = folderDescriptor;
  const int starting = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const bool entered = fchdir(folder_) == 0;
  if (entered) {
    startingFolder_ = starting;
  } else if (starting >= 0) {
    close(starting);
  }
  tryDosAttrib_ = entered && HasUserAttributes(folder_);
  struct statfs system {};
  onFat_ = fstatfs(folder_, &system) == 0 && system.f_type == MSDOS_SUPER_MAGIC;
}

void Examiner::Leave() {
  if (startingFolder_ >= 0) {
    (void)fchdir(startingFolder_);
    close(startingFolder_);
  }
  *this = Examiner();
}

// In a folder that may be read but not searched, the name and type are all
// there is.
void Examiner::Examine(Examined& examined) const {
  const char* name = examined.name.c_str();
  examined.vanished = false;
  examined.statusKnown = fstatat(folder_, name, &examined.status,
                                 AT_SYMLINK_NOFOLLOW) == 0;
  if (!examined.statusKnown) {
    examined.vanished = errno == ENOENT;
    examined.attributes = AttributesFromName(name, examined.type);
    return;
  }
  const mode_t mode = examined.status.st_mode;
  if (IsDotOrDotDot(name)) {
    examined.attributes = kDirectory;
    return;
  }
  const uint8_t directory = S_ISDIR(mode) ? kDirectory : 0;
  if (onFat_) {
    if (const auto fat = FatAttributes(folder_, name)) {
      examined.attributes = *fat;
      return;
    }
  }
  if (tryDosAttrib_) {
    if (const auto samba = DosAttribAttributes(name)) {
      examined.attributes = *samba | directory;
      return;
    }
  }
  uint8_t attributes = directory;
  if (S_ISREG(mode)) attributes |= kArchive;
  if (name[0] == '.') attributes |= kHidden;
  if ((mode & S_IWUSR) == 0) attributes |= kReadOnly;
  examined.attributes = attributes;
}

// Each entry costs system calls that mostly wait on the kernel's lookups,
// and those run side by side. Should a thread not start, its share is
// examined here.
void Examiner::ExamineBatch(std::vector<Examined>& batch, size_t count) const {
  const unsigned cores = std::thread::hardware_concurrency();
  const size_t examiners =
      count < kSharedFrom ? 1 : std::max(1u, std::min(kMostExaminers, cores));
  const auto examineShare = [&](size_t share) {
    for (size_t i = count * share / examiners;
         i < count * (share + 1) / examiners; ++i) {
      Examine(batch[i]);
    }
  };
  std::vector<std::thread> threads;
  for (size_t share = 1; share < examiners; ++share) {
    try {
      threads.emplace_back(examineShare, share);
    } catch (const std::system_error&) {
      examineShare(share);
    }
  }
  examineShare(0);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace platform_linux
