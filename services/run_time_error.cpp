#include "services/run_time_error.h"

#include "services/session.h"

namespace services {

namespace {

// The texts, in the order of RunTimeError, one after another, each ended
// by a NUL: a table of views would cost eight bytes a text on DOS.
constexpr char kErrorTexts[] =
    "Illegal function call\0"   // IllegalFunctionCall
    "Out of memory\0"           // OutOfMemory
    "Input past end of file\0"  // InputPastEndOfFile
    "Permission denied\0"       // PermissionDenied
    "Device unavailable\0"      // DeviceUnavailable
    "Out of paper\0"            // OutOfPaper
    "Device fault\0"            // DeviceFault
    "Disk not ready\0"          // DiskNotReady
    "Disk-media error\0"        // DiskMediaError
    "Device timeout\0"          // DeviceTimeout
    "Device I/O error\0"        // DeviceIoError
    "Disk full";                 // DiskFull

// One text for every error: as many NULs between them as errors after the
// first.
constexpr size_t CountNuls(const char* text, size_t length) {
  size_t count = 0;
  for (size_t i = 0; i < length; ++i) count += text[i] == 0 ? 1 : 0;
  return count;
}
static_assert(CountNuls(kErrorTexts, sizeof kErrorTexts - 1) ==
              size_t(RunTimeError::kDiskFull));

// DOS critical-error codes (low byte of DI in the handler).
//   code  meaning                         run-time error
struct CriticalErrorRow {
  uint8_t code;
  RunTimeError error;
};
constexpr CriticalErrorRow kCriticalErrors[] = {
    {0x00, RunTimeError::kPermissionDenied},   // write-protected disk
    {0x01, RunTimeError::kDeviceUnavailable},  // unit unknown to the driver
    {0x02, RunTimeError::kDiskNotReady},       // drive not ready
    {0x07, RunTimeError::kDiskMediaError},     // media not recognised
    {0x09, RunTimeError::kOutOfPaper},         // printer out of paper
    {0x0A, RunTimeError::kDeviceFault},        // write fault
    {0x0D, RunTimeError::kPermissionDenied},   // sharing violation
    {0x0E, RunTimeError::kPermissionDenied},   // lock violation
};
constexpr uint8_t kDriveNotReady = 0x02;

constexpr uint8_t kExitFailure = 1;

// Once standard output has failed, the rest of every report goes to
// standard error, so that it is seen somewhere.
void WriteConsole(TextView text) {
  Session& session = TheSession();
  for (size_t i = 0; i < text.length(); ++i) {
    if (session.reportToStandardError) {
      platform::WriteStandardError(text.bytes() + i, text.length() - i);
      return;
    }
    platform::DeviceStatus status{};
    if (platform::WriteConsoleCharacter(text[i], status) !=
            platform::WriteResult::kWritten ||
        status.failed) {
      session.reportToStandardError = true;
      --i;
    }
  }
}

void WriteHex(uint16_t value) {
  uint8_t digits[4];
  for (int i = 3; i >= 0; --i) {
    digits[i] = uint8_t("0123456789ABCDEF"[value & 0xF]);
    value = uint16_t(value >> 4);
  }
  WriteConsole({digits, 4});
}

// The end shared by an error report and a break.
[[noreturn]] void EndAfterReport() {
  if (platform::StandardInputIsConsole() &&
      platform::StandardOutputIsConsole()) {
    WriteConsole("\r\nHit any key to return to system");
    platform::Pause(500);
    platform::DiscardTypeAhead();
    (void)platform::ReadKeystroke();
    WriteConsole("\r\n");
  }
  EndSession(kExitFailure);
}

}  // namespace

TextView RunTimeErrorText(RunTimeError error) {
  const char* text = kErrorTexts;
  for (uint8_t skipped = 0; skipped < uint8_t(error); ++skipped) {
    while (*text++ != 0) {
    }
  }
  return TextView::OfString(text);
}

RunTimeError ErrorForCriticalError(const platform::DeviceStatus& status) {
  if (status.errorCode == kDriveNotReady && status.characterDevice) {
    return RunTimeError::kDeviceTimeout;
  }
  for (const CriticalErrorRow& row : kCriticalErrors) {
    if (row.code == status.errorCode) return row.error;
  }
  return RunTimeError::kDeviceIoError;
}

void RaiseRunTimeError(RunTimeError error) {
  const void* caller = TheSession().caller;
  WriteConsole("\r\n");
  WriteConsole(RunTimeErrorText(error));
  WriteConsole(" in module KESTROVA at address ");
  WriteHex(platform::CodeSegment());
  WriteConsole(":");
  WriteHex(platform::CodeOffset(caller));
  WriteConsole("\r\n");
  EndAfterReport();
}

void RaiseBreak() {
  platform::DiscardTypeAhead();
  WriteConsole("*Break*");
  EndAfterReport();
}

void FailOutsideLogic(TextView message) {
  WriteConsole("\r\n");
  WriteConsole(message);
  WriteConsole("\r\n");
  EndSession(kExitFailure);
}

void CheckDevice(const platform::DeviceStatus& status) {
  if (status.failed) RaiseRunTimeError(ErrorForCriticalError(status));
}

void CheckWrite(platform::WriteResult result,
                const platform::DeviceStatus& status) {
  using platform::WriteResult;
  if (result == WriteResult::kWritten && !status.failed) return;
  TheSession().reportToStandardError = true;
  CheckDevice(status);
  switch (result) {
    case WriteResult::kWritten:
      return;
    case WriteResult::kPipeClosed:
      EndSession(kExitFailure);
    case WriteResult::kDiskFull:
      RaiseRunTimeError(RunTimeError::kDiskFull);
    case WriteResult::kIoError:
      RaiseRunTimeError(RunTimeError::kDeviceIoError);
    case WriteResult::kFailed:
      RaiseRunTimeError(RunTimeError::kDeviceFault);
  }
}

}  // namespace services
