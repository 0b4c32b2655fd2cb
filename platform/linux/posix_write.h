// Writing to a descriptor, for the two Linux programs.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "common/write_result.h"

namespace platform_linux {

// Writes every byte, waiting while a non-blocking descriptor is full; false
// with errno set when that failed. A write that takes nothing without an
// error is taken as a full disk.
[[nodiscard]] inline bool WriteAll(int descriptor, const char* bytes,
                                   size_t count) {
  while (count > 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd ready{descriptor, POLLOUT, 0};
      poll(&ready, 1, 100);
      continue;
    }
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += written;
    count -= size_t(written);
  }
  return true;
}

// What the errno of a failed write means to its reader.
[[nodiscard]] inline common::WriteResult WriteFailureOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return common::WriteResult::kDiskFull;
    case EIO:
      return common::WriteResult::kIoError;
    case EPIPE:
      return common::WriteResult::kPipeClosed;
    default:
      return common::WriteResult::kFailed;
  }
}

}  // namespace platform_linux
