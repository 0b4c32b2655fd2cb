// The DOS attributes of an entry come from the source of its file system
// (attribute_sources.h): the FAT ioctl, or an extended attribute of NTFS,
// CIFS or Samba, for the bits that source gives; the directory bit
// otherwise from the file type. Where a file system stores none, or has
// none for the entry: hidden when the name begins with '.'; read-only when
// the owner has no write permission; directory from the file type; archive
// for regular files; system never. On every file system, the names in the
// folder's ".hidden" list are hidden too.
// "." and ".." are directories and nothing else, so DIR lists them as DOS
// does and DIR/A:H does not. In a folder that may be read but not searched
// (mode r--), the names and types from readdir are all there is: the rules
// of the name. Entries are examined with lstat: a symbolic link is listed
// as itself (its own size, never a directory, no archive bit).
#include "platform/linux/kcommand/examiner.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "shell/shell_platform.h"

namespace platform_linux {
namespace {

using shell::kArchive;
using shell::kDirectory;
using shell::kHidden;
using shell::kReadOnly;

// From this many entries on, a batch is shared by up to kMostExaminers
// threads.
constexpr size_t kSharedFrom = 256;
constexpr unsigned kMostExaminers = 4;

// What can be said from the name and the type that readdir gives, when the
// entry itself may not be examined.
[[nodiscard]] uint8_t AttributesFromName(const char* name, unsigned char type) {
  if (IsDotOrDotDot(name)) return kDirectory;
  uint8_t attributes = type == DT_DIR ? kDirectory : 0;
  if (type == DT_REG) attributes |= kArchive;
  if (name[0] == '.') attributes |= kHidden;
  return attributes;
}

[[nodiscard]] bool IsAutomountTrigger(int folder, const char* name) {
  struct statx status {};
  return statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0,
               &status) == 0 &&
         (status.stx_attributes & STATX_ATTR_AUTOMOUNT) != 0;
}

// The processors this process may run on (taskset, a container's limit),
// at least one.
[[nodiscard]] unsigned UsableCores() {
  cpu_set_t usable;
  if (sched_getaffinity(0, sizeof(usable), &usable) == 0) {
    return unsigned(std::max(1, CPU_COUNT(&usable)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

// kcommand runs one command, so a starting folder that cannot be held (it
// was removed) is not needed again. A folder that may not be searched
// cannot be entered, and gives no extended attributes.
void Examiner::Enter(int folderDescriptor, bool storedBitsTested) {
  folder_ = folderDescriptor;
  const int starting = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const bool entered = fchdir(folder_) == 0;
  if (entered) {
    startingFolder_ = starting;
  } else if (starting >= 0) {
    close(starting);
  }
  // Names are looked up from the current folder where it is the listed
  // one: a lookup from a descriptor counts the descriptor's reference up
  // and down, which threads sharing it contend for.
  lookupFolder_ = entered ? AT_FDCWD : folder_;
  source_ = entered && storedBitsTested ? &SourceOf(folder_) : nullptr;
  struct stat status {};
  device_ = fstat(folder_, &status) == 0 ? status.st_dev : 0;
  if (storedBitsTested) hidden_ = HiddenList::Read(folder_);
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
  examined.statusKnown =
      fstatat(lookupFolder_, name, &examined.status, AT_SYMLINK_NOFOLLOW) == 0;
  if (!examined.statusKnown) {
    examined.vanished = errno == ENOENT;
    examined.attributes = AttributesFromName(name, examined.type);
    if (hidden_.Lists(name)) examined.attributes |= kHidden;
    return;
  }
  const mode_t mode = examined.status.st_mode;
  if (IsDotOrDotDot(name)) {
    examined.attributes = kDirectory;
    return;
  }
  const uint8_t directory = S_ISDIR(mode) ? kDirectory : 0;
  if (const auto stored = StoredAttributes(name, examined.status)) {
    examined.attributes = *stored;
  } else {
    examined.attributes = directory;
    if (S_ISREG(mode)) examined.attributes |= kArchive;
    if (name[0] == '.') examined.attributes |= kHidden;
    if ((mode & S_IWUSR) == 0) examined.attributes |= kReadOnly;
  }
  if (hidden_.Lists(name)) examined.attributes |= kHidden;
}

// A mount point among the entries is asked through its own file system's
// source, chosen for it alone. An automount trigger that nothing has
// mounted yet is not opened, which would mount it (a network share may
// hang); the name rules tell its attributes.
std::optional<uint8_t> Examiner::StoredAttributes(
    const char* name, const struct stat& status) const {
  if (source_ == nullptr) return std::nullopt;
  const uint8_t directory = S_ISDIR(status.st_mode) ? kDirectory : 0;
  std::optional<uint8_t> stored;
  const AttributeSource* source = source_;
  if (directory != 0 && status.st_dev != device_) {
    if (IsAutomountTrigger(lookupFolder_, name)) return std::nullopt;
    const int mounted = openat(lookupFolder_, name,
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (mounted < 0) return std::nullopt;
    source = &SourceOf(mounted);
    stored = AttributesOfOpen(*source, mounted);
    close(mounted);
  } else {
    stored = AttributesFrom(*source, lookupFolder_, name);
  }
  if (!stored) return std::nullopt;
  return uint8_t(*stored | (directory & ~source->bitsGiven));
}

// Threads that each examine one share of a batch while the caller
// examines the first; started once, at the first large batch, so that a
// large folder does not start them again for every batch. A thread that
// cannot start (no thread, or no memory for it) leaves its share to the
// others; those started are joined when the crew goes, also after memory
// ran out.
class Examiner::Crew {
 public:
  explicit Crew(unsigned helpers) {
    for (unsigned share = 1; share <= helpers; ++share) {
      try {
        threads_.emplace_back([this, share] { Serve(share); });
      } catch (const std::system_error&) {
        break;
      } catch (const std::bad_alloc&) {
        break;
      }
    }
  }

  ~Crew() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  [[nodiscard]] size_t shares() const { return threads_.size() + 1; }

  // Runs examineShare(0) here and every other share on the threads, and
  // returns when all have ended.
  void Run(const std::function<void(size_t)>& examineShare) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_ = &examineShare;
      pending_ = threads_.size();
      ++round_;
    }
    start_.notify_all();
    examineShare(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  void Serve(size_t share) {
    uint64_t served = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      start_.wait(lock, [&] { return stopping_ || round_ != served; });
      if (stopping_) return;
      served = round_;
      const std::function<void(size_t)>& work = *work_;
      lock.unlock();
      work(share);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(size_t)>* work_ = nullptr;
  uint64_t round_ = 0;
  size_t pending_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Each entry costs system calls that mostly wait on the kernel's lookups,
// and those run side by side. Should no thread start, the batch is examined
// here alone.
void Examiner::ExamineBatch(std::vector<Examined>& batch, size_t count) {
  if (count >= kSharedFrom && !crew_) {
    crew_ = std::make_shared<Crew>(std::min(kMostExaminers, UsableCores()) - 1);
  }
  const size_t shares = count >= kSharedFrom ? crew_->shares() : 1;
  const std::function<void(size_t)> examineShare = [&](size_t share) {
    for (size_t i = count * share / shares; i < count * (share + 1) / shares;
         ++i) {
      Examine(batch[i]);
    }
  };
  if (shares == 1) {
    examineShare(0);
  } else {
    crew_->Run(examineShare);
  }
}

}  // namespace platform_linux
