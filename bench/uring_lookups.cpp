// The two lookups that DIR makes for each entry (its status and Samba's
// attribute), made over a folder's names either as plain system calls or
// batched through io_uring (IORING_OP_STATX and IORING_OP_GETXATTR), to
// weigh the second against the first in CPU time. Built and run by
// bench/uring_lookups.sh; needs liburing.
//
//   uring_lookups FOLDER [ring]
#include <dirent.h>
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kAttributeName[] = "user.DOSATTRIB";
constexpr size_t kValueSize = 64;
constexpr unsigned kRingEntries = 4096;

struct Entry {
  std::string name;
  struct statx status {};
  char value[kValueSize];
};

void LookUpPlain(std::vector<Entry>& entries) {
  for (Entry& entry : entries) {
    (void)statx(AT_FDCWD, entry.name.c_str(), AT_SYMLINK_NOFOLLOW,
                STATX_BASIC_STATS, &entry.status);
    (void)lgetxattr(entry.name.c_str(), kAttributeName, entry.value,
                    kValueSize);
  }
}

// Two requests an entry, kept as many in flight as the ring holds.
bool LookUpThroughRing(std::vector<Entry>& entries) {
  io_uring ring;
  if (io_uring_queue_init(kRingEntries, &ring, 0) != 0) return false;
  const size_t requests = 2 * entries.size();
  size_t submitted = 0, completed = 0;
  while (completed < requests) {
    while (submitted < requests && io_uring_sq_space_left(&ring) > 0) {
      io_uring_sqe* request = io_uring_get_sqe(&ring);
      Entry& entry = entries[submitted / 2];
      if (submitted % 2 == 0) {
        io_uring_prep_statx(request, AT_FDCWD, entry.name.c_str(),
                            AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS,
                            &entry.status);
      } else {
        io_uring_prep_getxattr(request, kAttributeName, entry.value,
                               entry.name.c_str(), kValueSize);
      }
      ++submitted;
    }
    io_uring_submit_and_wait(&ring, 1);
    io_uring_cqe* completion;
    unsigned head, count = 0;
    io_uring_for_each_cqe(&ring, head, completion) { ++count; }
    io_uring_cq_advance(&ring, count);
    completed += count;
  }
  io_uring_queue_exit(&ring);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: uring_lookups FOLDER [ring]\n");
    return 2;
  }
  // As DIR does: the folder is the current one, names are looked up alone.
  const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fchdir(folder) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<Entry> entries;
  DIR* stream = fdopendir(folder);
  while (const dirent* found = readdir(stream)) {
    entries.push_back(Entry{found->d_name});
  }
  if (argc == 3) {
    if (!LookUpThroughRing(entries)) return 1;
  } else {
    LookUpPlain(entries);
  }
  std::printf("%zu entries\n", entries.size());
  return 0;
}
