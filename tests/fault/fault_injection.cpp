// Put in front of a program with LD_PRELOAD: its allocations, writes or
// reads fail once it has made a given number of them, as they do when
// memory runs out or a device fails. Set in the environment:
//   KESTROVA_FAULT_PROGRAM=name          only the program of this name
//                                        (program_invocation_short_name)
//   KESTROVA_FAIL_ALLOCATIONS_AFTER=n    malloc, calloc, realloc and the
//                                        aligned ones: ENOMEM after n calls
//   KESTROVA_FAIL_WRITES_AFTER=n         write: EIO after n calls
//   KESTROVA_FAIL_READS_AFTER=n          read: EIO after n calls
//   KESTROVA_CHOP_WRITES=1               every write is interrupted once
//                                        (EINTR), then takes one byte
//   KESTROVA_FAULT_FROM_FIRST_WRITE=1    calls are counted from the
//                                        program's first write on, so that
//                                        libraries read at start (terminfo,
//                                        which does not survive a failed
//                                        allocation) run as usual
// Other processes, a child of the program among them, run as usual.
#include <errno.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
extern char* program_invocation_short_name;
}

namespace {

constexpr long kNever = -1;

// The settings, read once; getenv takes no memory.
struct Settings {
  bool applies = false;
  long allocations = kNever;
  long writes = kNever;
  long reads = kNever;
  bool chopWrites = false;
  bool fromFirstWrite = false;
};

long Number(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return kNever;
  return std::strtol(text, nullptr, 10);
}

const Settings& TheSettings() {
  static const Settings settings = [] {
    Settings read;
    const char* program = std::getenv("KESTROVA_FAULT_PROGRAM");
    read.applies = program == nullptr ||
                   std::strcmp(program, program_invocation_short_name) == 0;
    read.allocations = Number("KESTROVA_FAIL_ALLOCATIONS_AFTER");
    read.writes = Number("KESTROVA_FAIL_WRITES_AFTER");
    read.reads = Number("KESTROVA_FAIL_READS_AFTER");
    const char* chop = std::getenv("KESTROVA_CHOP_WRITES");
    read.chopWrites = chop != nullptr && *chop == '1';
    const char* from = std::getenv("KESTROVA_FAULT_FROM_FIRST_WRITE");
    read.fromFirstWrite = from != nullptr && *from == '1';
    return read;
  }();
  return settings;
}

std::atomic<long> allocationCalls{0};
std::atomic<long> writeCalls{0};
std::atomic<long> readCalls{0};
std::atomic<bool> interrupted{false};
std::atomic<bool> written{false};

// Counts the call; true when it is to fail.
bool Fails(std::atomic<long>& calls, long after) {
  const Settings& settings = TheSettings();
  if (!settings.applies || after == kNever) return false;
  if (settings.fromFirstWrite && !written) return false;
  return calls.fetch_add(1) >= after;
}

// The static initialisation of TheSettings may itself allocate nothing, but
// the loader can call malloc before it is safe to read the settings: those
// first calls are never failed.
std::atomic<bool> ready{false};
__attribute__((constructor)) void MarkReady() {
  (void)TheSettings();
  ready = true;
}

bool AllocationFails() {
  if (!ready) return false;
  if (!Fails(allocationCalls, TheSettings().allocations)) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  return AllocationFails() ? nullptr : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  return AllocationFails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  return AllocationFails() ? nullptr : __libc_realloc(block, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  return AllocationFails() ? nullptr : __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
  return AllocationFails() ? nullptr : __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
  if (AllocationFails()) return ENOMEM;
  *block = __libc_memalign(alignment, size);
  return *block != nullptr ? 0 : ENOMEM;
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
  if (ready) written = true;
  if (ready && Fails(writeCalls, TheSettings().writes)) {
    errno = EIO;
    return -1;
  }
  if (ready && TheSettings().applies && TheSettings().chopWrites && count > 0) {
    if (!interrupted.exchange(true)) {
      errno = EINTR;
      return -1;
    }
    interrupted = false;
    count = 1;
  }
  return syscall(SYS_write, descriptor, bytes, count);
}

ssize_t read(int descriptor, void* bytes, size_t count) {
  if (ready && Fails(readCalls, TheSettings().reads)) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_read, descriptor, bytes, count);
}

}  // extern "C"
