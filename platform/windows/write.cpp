#include "platform/windows/write.h"

namespace platform_windows {

using common::WriteResult;

bool WriteAll(HANDLE handle, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, DWORD(bytes.size() - done),
                   &written, nullptr)) {
      return false;
    }
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    done += written;
  }
  return true;
}

WriteResult WriteFailureOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return WriteResult::kDiskFull;
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
      return WriteResult::kIoError;
    // A pipe whose reader has gone: Windows says it is being closed or
    // broken, Wine that it is not connected.
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return WriteResult::kPipeClosed;
    default:
      return WriteResult::kFailed;
  }
}

}  // namespace platform_windows
