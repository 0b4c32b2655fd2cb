// Put in front of kcommand with LD_PRELOAD: extended attribute lookups as a
// file system without user extended attributes answers them. With
// KESTROVA_NO_XATTR_ENTRY set, only that entry answers so (a mount point of
// such a file system); every other lookup goes to the real call. Each lookup
// that fails so adds one byte to the file KESTROVA_XATTR_FAILURES names.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Whether the lookup of `path` fails; counted when it does.
bool Unsupported(const char* path) {
  const char* entry = std::getenv("KESTROVA_NO_XATTR_ENTRY");
  if (entry != nullptr && path != nullptr) {
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash != nullptr ? slash + 1 : path, entry) != 0) {
      return false;
    }
  }
  if (const char* record = std::getenv("KESTROVA_XATTR_FAILURES")) {
    const int file = open(record, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (file >= 0) {
      (void)!write(file, "x", 1);
      close(file);
    }
  }
  errno = ENOTSUP;
  return true;
}

template <typename Call>
Call Real(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t lgetxattr(const char* path, const char* name, void* value,
                             size_t size) {
  if (Unsupported(path)) return -1;
  using Call = ssize_t (*)(const char*, const char*, void*, size_t);
  return Real<Call>("lgetxattr")(path, name, value, size);
}

extern "C" ssize_t getxattr(const char* path, const char* name, void* value,
                            size_t size) {
  if (Unsupported(path)) return -1;
  using Call = ssize_t (*)(const char*, const char*, void*, size_t);
  return Real<Call>("getxattr")(path, name, value, size);
}

// A descriptor has no name: it is the listed folder itself, whose file
// system is the one without user extended attributes only when no single
// entry is named.
extern "C" ssize_t fgetxattr(int descriptor, const char* name, void* value,
                             size_t size) {
  if (std::getenv("KESTROVA_NO_XATTR_ENTRY") == nullptr &&
      Unsupported(nullptr)) {
    return -1;
  }
  using Call = ssize_t (*)(int, const char*, void*, size_t);
  return Real<Call>("fgetxattr")(descriptor, name, value, size);
}
