// The directory enumeration of kcommand on Linux.
//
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
// does and DIR/A:H does not. Entries are examined with lstat: a symbolic
// link is listed as itself (its own size, never a directory, no archive
// bit). The path given to DIR is followed, though, so "DIR link-to-dir"
// lists the directory.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "shell/linux/dos_attributes.h"
#include "shell/shell_platform.h"

namespace shell {
namespace {

constexpr char kDosAttribName[] = "user.DOSATTRIB";
// Longer values are not Samba's and are not read.
constexpr size_t kDosAttribCapacity = 256;
constexpr uint8_t kBitsFromDosAttrib = kReadOnly | kHidden | kSystem | kArchive;
constexpr uint8_t kBitsFromFat =
    kReadOnly | kHidden | kSystem | kDirectory | kArchive;

enum class Mode : uint8_t { kDirectory, kPattern, kSingleEntry, kNothing };

// The one open listing. Only the current entry is kept.
struct Listing {
  Mode mode = Mode::kNothing;
  int directoryDescriptor = -1;
  DIR* stream = nullptr;
  std::string directoryPath;   // as opened, for the extended attributes
  std::string shownDirectory;  // for the header
  std::string lastPart;        // the pattern or the single entry's name
  std::string entryPath;       // reused for every entry
  bool onFat = false;
  bool tryDosAttrib = true;
  bool singleEntryGiven = false;
};
Listing listing;

[[nodiscard]] bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' &&
         (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// `*` matches any run of bytes and `?` any one byte; nothing else has
// a meaning, so a name holding brackets matches itself.
[[nodiscard]] bool MatchesPattern(const char* pattern, const char* name) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (starPattern != nullptr) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

[[nodiscard]] std::optional<uint8_t> FatAttributes(const char* name) {
  const int descriptor = openat(listing.directoryDescriptor, name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  uint32_t attributes = 0;
  const bool known =
      ioctl(descriptor, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
  close(descriptor);
  if (!known) return std::nullopt;
  return uint8_t(attributes & kBitsFromFat);
}

[[nodiscard]] std::optional<uint8_t> DosAttribAttributes(const char* name) {
  if (!listing.tryDosAttrib) return std::nullopt;
  listing.entryPath.assign(listing.directoryPath);
  listing.entryPath += '/';
  listing.entryPath += name;
  uint8_t value[kDosAttribCapacity];
  const ssize_t length = lgetxattr(listing.entryPath.c_str(), kDosAttribName,
                                   value, sizeof(value));
  if (length < 0) {
    // A file system without extended attributes will not grow them.
    if (errno == ENOTSUP) listing.tryDosAttrib = false;
    return std::nullopt;
  }
  const auto attributes = shell_linux::ParseDosAttrib(value, size_t(length));
  if (!attributes) return std::nullopt;
  return uint8_t(*attributes & kBitsFromDosAttrib);
}

[[nodiscard]] uint8_t AttributesOf(const char* name,
                                   const struct stat& status) {
  if (IsDotOrDotDot(name)) return kDirectory;
  const uint8_t directory = S_ISDIR(status.st_mode) ? kDirectory : 0;
  if (listing.onFat) {
    if (const auto fat = FatAttributes(name)) return *fat;
  }
  if (const auto samba = DosAttribAttributes(name)) return *samba | directory;
  uint8_t attributes = directory;
  if (S_ISREG(status.st_mode)) attributes |= kArchive;
  if (name[0] == '.') attributes |= kHidden;
  if ((status.st_mode & S_IWUSR) == 0) attributes |= kReadOnly;
  return attributes;
}

[[nodiscard]] Timestamp TimestampOf(time_t seconds) {
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return {1970, 1, 1, 0, 0};
  int year = local.tm_year + 1900;
  year = year < 0 ? 0 : year > 9999 ? 9999 : year;
  return {uint16_t(year), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday),
          uint8_t(local.tm_hour), uint8_t(local.tm_min)};
}

// Fills `entry` for `name`; false when it vanished before it was examined.
[[nodiscard]] bool Examine(const char* name, DirectoryEntry& entry) {
  struct stat status {};
  if (fstatat(listing.directoryDescriptor, name, &status,
              AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  entry.name = ByteView::OfString(name);
  entry.attributes = AttributesOf(name, status);
  entry.size = S_ISDIR(status.st_mode) ? 0 : uint64_t(status.st_size);
  entry.modified = TimestampOf(status.st_mtime);
  return true;
}

[[nodiscard]] OpenResult ResultOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return OpenResult::kPathNotFound;
    case EACCES:
    case EPERM:
      return OpenResult::kAccessDenied;
    default:
      return OpenResult::kFailed;
  }
}

// Opens `directory` for reading and fills in what the header shows.
[[nodiscard]] OpenResult OpenDirectory(const std::string& directory,
                                       ListingHeader& header) {
  listing.directoryDescriptor =
      open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing.directoryDescriptor < 0) return ResultOf(errno);
  listing.directoryPath = directory;
  char resolved[PATH_MAX];
  listing.shownDirectory =
      realpath(directory.c_str(), resolved) != nullptr ? resolved : directory;
  struct statfs system {};
  listing.onFat = fstatfs(listing.directoryDescriptor, &system) == 0 &&
                  system.f_type == MSDOS_SUPER_MAGIC;
  struct statvfs space {};
  if (fstatvfs(listing.directoryDescriptor, &space) == 0) {
    header.hasBytesFree = true;
    header.bytesFree = uint64_t(space.f_bavail) * space.f_frsize;
  }
  header.directory =
      ByteView(listing.shownDirectory.data(), listing.shownDirectory.size());
  return OpenResult::kOpened;
}

[[nodiscard]] OpenResult StartStream() {
  const int duplicate = dup(listing.directoryDescriptor);
  listing.stream = duplicate < 0 ? nullptr : fdopendir(duplicate);
  if (listing.stream == nullptr) {
    if (duplicate >= 0) close(duplicate);
    return ResultOf(errno);
  }
  return OpenResult::kOpened;
}

}  // namespace

OpenResult OpenListing(ByteView path, ListingHeader& header) {
  listing = Listing();
  const std::string whole = path.empty()
                                ? std::string(".")
                                : std::string(path.characters(), path.length());
  const size_t slash = whole.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                          : whole.substr(0, slash);
  listing.lastPart =
      slash == std::string::npos ? whole : whole.substr(slash + 1);
  struct stat status {};
  if (listing.lastPart.find_first_of("*?") != std::string::npos) {
    listing.mode = Mode::kPattern;
  } else if (stat(whole.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    listing.mode = Mode::kDirectory;
    const OpenResult opened = OpenDirectory(whole, header);
    return opened == OpenResult::kOpened ? StartStream() : opened;
  } else {
    // A file, a dangling link, or nothing: the parent is listed for it.
    listing.mode = Mode::kSingleEntry;
  }
  const OpenResult opened = OpenDirectory(parent, header);
  if (opened != OpenResult::kOpened || listing.mode == Mode::kSingleEntry) {
    return opened;
  }
  return StartStream();
}

NextResult NextEntry(DirectoryEntry& entry) {
  if (listing.mode == Mode::kSingleEntry) {
    if (listing.singleEntryGiven) return NextResult::kEnd;
    listing.singleEntryGiven = true;
    if (listing.lastPart.empty()) return NextResult::kEnd;
    return Examine(listing.lastPart.c_str(), entry) ? NextResult::kEntry
                                                    : NextResult::kEnd;
  }
  if (listing.stream == nullptr) return NextResult::kEnd;
  for (;;) {
    errno = 0;
    const struct dirent* found = readdir(listing.stream);
    if (found == nullptr) {
      return errno == 0 ? NextResult::kEnd : NextResult::kFailed;
    }
    if (listing.mode == Mode::kPattern &&
        !MatchesPattern(listing.lastPart.c_str(), found->d_name)) {
      continue;
    }
    if (Examine(found->d_name, entry)) return NextResult::kEntry;
  }
}

void CloseListing() {
  if (listing.stream != nullptr) closedir(listing.stream);
  if (listing.directoryDescriptor >= 0) close(listing.directoryDescriptor);
  listing = Listing();
}

}  // namespace shell
