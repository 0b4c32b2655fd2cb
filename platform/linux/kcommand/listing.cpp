// The directory enumeration of kcommand on Linux: which folder a path
// names, its names in order, and the entries handed to the core.
//
// "." and ".." come first, then the rest in the order the directory holds
// it. Names are read, examined (examiner.h) and listed a batch at a time,
// so memory stays flat however large the folder. In a folder that may be
// read but not searched (mode r--), size and date are unknown.
//
// A leading "~" or "~/" in the path is the home folder ($HOME), as in the
// shells, also in quotation marks, since kestrova passes typed folders on
// as they are. The path given to DIR is followed, so "DIR link-to-dir"
// lists the directory; the entries in it are listed as themselves.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/kcommand/examiner.h"
#include "shell/shell_platform.h"

namespace shell {
namespace {

enum class Mode : uint8_t { kDirectory, kPattern, kSingleEntry, kNothing };

// "." and ".." come first, as on DOS, whatever place the directory gives
// them; the rest follows in the directory's order.
constexpr const char* kDotEntries[] = {".", ".."};

constexpr char kHiddenLeftOut[] =
    "This mount leaves hidden files out (mount option nohidden); mount it "
    "without nohidden to list them";

// Names are read and examined this many at a time.
constexpr size_t kBatchSize = 4096;

using platform_linux::Examined;
using platform_linux::IsDotOrDotDot;

// The one open listing: the batch of entries being handed out, and nothing
// of those before it.
struct Listing {
  Mode mode = Mode::kNothing;
  int directoryDescriptor = -1;
  DIR* stream = nullptr;
  platform_linux::Examiner examiner;
  std::string shownDirectory;  // for the header
  std::string lastPart;        // the pattern or the single entry's name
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
  listing.examiner.ExamineBatch(listing.batch, listing.batchCount);
}

// Memory that the C library could not get (fdopendir's buffer) is memory
// that ran out, reported as such.
[[nodiscard]] OpenResult ResultOf(int error) {
  switch (error) {
    case ENOMEM:
      throw std::bad_alloc();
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
                                       bool storedBitsTested,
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
  listing.examiner.Enter(listing.directoryDescriptor, storedBitsTested);
  if (platform_linux::MountLeavesHiddenOut(listing.directoryDescriptor)) {
    header.hiddenLeftOut = kHiddenLeftOut;
  }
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

OpenResult OpenListing(ByteView path, uint8_t attributesTested,
                       ListingHeader& header) {
  listing = Listing();
  const bool storedBitsTested =
      (attributesTested & (kReadOnly | kHidden | kSystem | kArchive)) != 0;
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
    const OpenResult opened = OpenDirectory(whole, storedBitsTested, header);
    return opened == OpenResult::kOpened ? StartStream() : opened;
  } else if (!examined && errno == EACCES && !listing.lastPart.empty()) {
    // In a folder that may be read but not searched, only its names tell
    // whether the entry is there: the name is a pattern of itself.
    listing.mode = Mode::kPattern;
  } else if (!examined && errno == ENOENT &&
             lstat(whole.c_str(), &status) != 0) {
    // Nothing of that name, not even a dangling link: the path, most often
    // a folder typed wrong, is not there.
    return OpenResult::kPathNotFound;
  } else {
    // A file, a dangling link, or nothing: the parent is listed for it.
    listing.mode = Mode::kSingleEntry;
  }
  const OpenResult opened = OpenDirectory(parent, storedBitsTested, header);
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
    listing.examiner.Examine(single);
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
  listing.examiner.Leave();
  listing = Listing();
}

}  // namespace shell
