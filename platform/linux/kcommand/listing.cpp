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
// does and DIR/A:H does not; they come first, then the rest in the order
// the directory holds it. Names are read, examined and listed a batch at a
// time, so memory stays flat however large the folder. In a folder that may be
// read but not searched (mode r--), the names and types from readdir are all
// there is: rule 3 from the name, and size and date unknown.
//
// A leading "~" or "~/" in the path is the home folder ($HOME), as in the
// shells, also in quotation marks, since kestrova passes typed folders on
// as they are. Entries are examined with lstat: a symbolic
// link is listed as itself (its own size, never a directory, no archive
// bit). The path given to DIR is followed, though, so "DIR link-to-dir"
// lists the directory.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/linux/kcommand/dos_attributes.h"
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

// "." and ".." come first, as on DOS, whatever place the directory gives
// them; the rest follows in the directory's order.
constexpr const char* kDotEntries[] = {".", ".."};

// Names are read and examined this many at a time; from kSharedFrom on,
// by up to kMostExaminers threads.
constexpr size_t kBatchSize = 4096;
constexpr size_t kSharedFrom = 256;
constexpr unsigned kMostExaminers = 4;

// One name read from the directory and what examining it found.
struct Examined {
  std::string name;
  unsigned char type = DT_UNKNOWN;  // from readdir
  bool vanished = false;            // removed before it was examined
  bool statusKnown = false;         // else the folder may not be searched
  struct stat status {};
  uint8_t attributes = 0;
};

// The one open listing: the batch of entries being handed out, and nothing
// of those before it.
struct Listing {
  Mode mode = Mode::kNothing;
  int directoryDescriptor = -1;
  DIR* stream = nullptr;
  // The folder we started in, while the listed one is the current folder
  // so that each extended attribute is looked up by the entry's name alone.
  int startingFolder = -1;
  std::string shownDirectory;  // for the header
  std::string lastPart;        // the pattern or the single entry's name
  bool onFat = false;
  // Whether entries may carry Samba's attributes: the folder is the current
  // one and its file system has user extended attributes. Decided before
  // any entry is examined.
  bool tryDosAttrib = false;
  bool singleEntryGiven = false;
  size_t dotEntriesGiven = 0;
  std::vector<Examined> batch;  // reused, to kBatchSize
  size_t batchCount = 0;
  size_t handedOut = 0;
  bool streamEnded = false;
  bool readFailed = false;
  // The last time converted: the entries of a folder often share theirs
  // to the second, and the conversion is a good part of the work.
  bool timeConverted = false;
  time_t convertedSeconds = 0;
  std::optional<Timestamp> convertedTime;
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

// Relative to the listed folder, which is the current one: the kernel
// looks up one name instead of walking the whole path for every entry.
[[nodiscard]] std::optional<uint8_t> DosAttribAttributes(const char* name) {
  if (!listing.tryDosAttrib) return std::nullopt;
  uint8_t value[kDosAttribCapacity];
  const ssize_t length = lgetxattr(name, kDosAttribName, value, sizeof(value));
  if (length < 0) return std::nullopt;
  const auto attributes = platform_linux::ParseDosAttrib(value, size_t(length));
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

// What can be said from the name and the type that readdir gives, when the
// entry itself may not be examined.
[[nodiscard]] uint8_t AttributesFromName(const char* name, unsigned char type) {
  if (IsDotOrDotDot(name)) return kDirectory;
  uint8_t attributes = type == DT_DIR ? kDirectory : 0;
  if (type == DT_REG) attributes |= kArchive;
  if (name[0] == '.') attributes |= kHidden;
  return attributes;
}

// The local time, or nothing for a year that a Timestamp cannot hold.
[[nodiscard]] std::optional<Timestamp> TimestampOf(time_t seconds) {
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  constexpr long long kLastYear = 9999;
  const long long year = static_cast<long long>(local.tm_year) + 1900;
  if (year < 0 || year > kLastYear) return std::nullopt;
  return Timestamp{uint16_t(year), uint8_t(local.tm_mon + 1),
                   uint8_t(local.tm_mday), uint8_t(local.tm_hour),
                   uint8_t(local.tm_min)};
}

// Examines `examined`: its status and attributes. In a folder that may be
// read but not searched, the name and type are all there is.
void Probe(Examined& examined) {
  const char* name = examined.name.c_str();
  examined.vanished = false;
  examined.statusKnown = fstatat(listing.directoryDescriptor, name,
                                 &examined.status, AT_SYMLINK_NOFOLLOW) == 0;
  if (examined.statusKnown) {
    examined.attributes = AttributesOf(name, examined.status);
    return;
  }
  examined.vanished = errno == ENOENT;
  examined.attributes = AttributesFromName(name, examined.type);
}

// The local time of a status, converted once for each second met in a row.
[[nodiscard]] const std::optional<Timestamp>& ModifiedOf(time_t seconds) {
  if (!listing.timeConverted || listing.convertedSeconds != seconds) {
    listing.timeConverted = true;
    listing.convertedSeconds = seconds;
    listing.convertedTime = TimestampOf(seconds);
  }
  return listing.convertedTime;
}

// Fills `entry` from what was examined; its name stays valid until the
// slot is reused.
void Fill(const Examined& examined, DirectoryEntry& entry) {
  entry = DirectoryEntry{};
  entry.name = ByteView(examined.name.data(), examined.name.size());
  entry.attributes = examined.attributes;
  if (!examined.statusKnown) {
    entry.sizeUnknown = true;
    entry.modifiedUnknown = true;
    return;
  }
  const struct stat& status = examined.status;
  entry.size = S_ISDIR(status.st_mode) ? 0 : uint64_t(status.st_size);
  const std::optional<Timestamp>& modified = ModifiedOf(status.st_mtime);
  entry.modifiedUnknown = !modified;
  if (modified) entry.modified = *modified;
}

// Examines the batch, large ones on a few threads: each entry costs two
// system calls that mostly wait on the kernel's lookups, and those run
// side by side. Should a thread not start, its share is examined here.
void ExamineBatch() {
  const size_t count = listing.batchCount;
  const unsigned cores = std::thread::hardware_concurrency();
  const size_t examiners =
      count < kSharedFrom ? 1 : std::max(1u, std::min(kMostExaminers, cores));
  const auto examineShare = [count, examiners](size_t share) {
    for (size_t i = count * share / examiners;
         i < count * (share + 1) / examiners; ++i) {
      Probe(listing.batch[i]);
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

// The next name of the directory, "." and ".." first; nullptr at its end
// or when it could not be read further.
[[nodiscard]] const char* NextName(unsigned char& type) {
  if (listing.dotEntriesGiven < std::size(kDotEntries)) {
    type = DT_DIR;
    return kDotEntries[listing.dotEntriesGiven++];
  }
  for (;;) {
    errno = 0;
    const struct dirent* found = readdir(listing.stream);
    if (found == nullptr) {
      listing.streamEnded = true;
      listing.readFailed = errno != 0;
      return nullptr;
    }
    if (IsDotOrDotDot(found->d_name)) continue;
    type = found->d_type;
    return found->d_name;
  }
}

// Reads and examines the next batch of names that the listing shows.
void ReadBatch() {
  listing.batchCount = 0;
  listing.handedOut = 0;
  unsigned char type = DT_UNKNOWN;
  while (listing.batchCount < kBatchSize) {
    const char* name = NextName(type);
    if (name == nullptr) break;
    if (listing.mode == Mode::kPattern &&
        !MatchesPattern(listing.lastPart.c_str(), name)) {
      continue;
    }
    if (listing.batch.size() == listing.batchCount)
      listing.batch.emplace_back();
    Examined& slot = listing.batch[listing.batchCount++];
    slot.name.assign(name);
    slot.type = type;
  }
  ExamineBatch();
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

// Makes the listed folder the current one for the extended attributes;
// false when it may not be searched, which gives none of them.
// kcommand runs one command, so a starting folder that cannot be held (it
// was removed) is not needed again.
[[nodiscard]] bool EnterListedFolder() {
  const int starting = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fchdir(listing.directoryDescriptor) != 0) {
    if (starting >= 0) close(starting);
    return false;
  }
  listing.startingFolder = starting;
  return true;
}

// Asked once, of the folder itself: where its file system has no user
// extended attributes, none of its entries is asked. A mount point among
// the entries fails its own lookup alone.
[[nodiscard]] bool HasUserAttributes(int folder) {
  return fgetxattr(folder, kDosAttribName, nullptr, 0) >= 0 ||
         errno != ENOTSUP;
}

void LeaveListedFolder() {
  if (listing.startingFolder < 0) return;
  (void)fchdir(listing.startingFolder);
  close(listing.startingFolder);
}

// The home folder for a leading "~" or "~/", as the shells read it; `path`
// as it is otherwise, or when there is no home folder to be found.
[[nodiscard]] std::string WithHomeFolder(const std::string& path) {
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/')) {
    return path;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const struct passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || *home == '\0') return path;
  return home + path.substr(1);
}

// Opens `directory` for reading and fills in what the header shows.
[[nodiscard]] OpenResult OpenDirectory(const std::string& directory,
                                       ListingHeader& header) {
  listing.directoryDescriptor =
      open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // One entry is looked up, not read from the folder, so a folder that may
  // be searched but not read (--x) still shows it.
  if (listing.directoryDescriptor < 0 && errno == EACCES &&
      listing.mode == Mode::kSingleEntry) {
    listing.directoryDescriptor =
        open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (listing.directoryDescriptor < 0) return ResultOf(errno);
  // Resolved before the folder becomes the current one, which would change
  // what a relative path names.
  char resolved[PATH_MAX];
  listing.shownDirectory =
      realpath(directory.c_str(), resolved) != nullptr ? resolved : directory;
  listing.tryDosAttrib = EnterListedFolder() &&
                        HasUserAttributes(listing.directoryDescriptor);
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
  const std::string whole =
      path.empty()
          ? std::string(".")
          : WithHomeFolder(std::string(path.characters(), path.length()));
  const size_t slash = whole.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                          : whole.substr(0, slash);
  listing.lastPart =
      slash == std::string::npos ? whole : whole.substr(slash + 1);
  struct stat status {};
  const bool examined = stat(whole.c_str(), &status) == 0;
  if (listing.lastPart.find_first_of("*?") != std::string::npos) {
    listing.mode = Mode::kPattern;
  } else if (examined && S_ISDIR(status.st_mode)) {
    listing.mode = Mode::kDirectory;
    const OpenResult opened = OpenDirectory(whole, header);
    return opened == OpenResult::kOpened ? StartStream() : opened;
  } else if (!examined && errno == EACCES && !listing.lastPart.empty()) {
    // In a folder that may be read but not searched, only its names tell
    // whether the entry is there: the name is a pattern of itself.
    listing.mode = Mode::kPattern;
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
    if (listing.singleEntryGiven || listing.lastPart.empty()) {
      return NextResult::kEnd;
    }
    listing.singleEntryGiven = true;
    Examined& single = listing.batch.emplace_back();
    single.name = listing.lastPart;
    Probe(single);
    if (single.vanished || !single.statusKnown) return NextResult::kEnd;
    Fill(single, entry);
    return NextResult::kEntry;
  }
  if (listing.stream == nullptr) return NextResult::kEnd;
  for (;;) {
    while (listing.handedOut < listing.batchCount) {
      const Examined& examined = listing.batch[listing.handedOut++];
      if (examined.vanished) continue;
      Fill(examined, entry);
      return NextResult::kEntry;
    }
    if (listing.streamEnded) {
      return listing.readFailed ? NextResult::kFailed : NextResult::kEnd;
    }
    ReadBatch();
  }
}

void CloseListing() {
  if (listing.stream != nullptr) closedir(listing.stream);
  if (listing.directoryDescriptor >= 0) close(listing.directoryDescriptor);
  LeaveListedFolder();
  listing = Listing();
}

}  // namespace shell
