// The run-time error report, and the failures that stop the start.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "services/text.h"

namespace services {

// Each failure has a number, which is never shown; only its text is.
enum class RunTimeError : uint8_t {
  kIllegalFunctionCall,
  kOutOfMemory,
  kInputPastEndOfFile,
  kPermissionDenied,
  kDeviceUnavailable,
  kOutOfPaper,
  kDeviceFault,
  kDiskNotReady,
  kDiskMediaError,
  kDeviceTimeout,
  kDeviceIoError,
  kDiskFull,
};

[[nodiscard]] TextView RunTimeErrorText(RunTimeError error);

// The run-time error that a critical error of DOS becomes.
[[nodiscard]] RunTimeError ErrorForCriticalError(
    const platform::DeviceStatus& status);

// Reports the error with the location just after the logic's call of the
// failing service (see ServiceCall), and ends the program with exit code 1.
[[noreturn]] void RaiseRunTimeError(RunTimeError error);

// Ctrl-C or Ctrl-Break inside InputLine: "*Break*" at the cursor, then the
// end of an error report.
[[noreturn]] void RaiseBreak();

// A failure before the logic starts, or of the memory chain around a
// command: the text between two new lines, no location, no key wait.
[[noreturn]] void FailOutsideLogic(TextView message);

// Ends the program if the device status reports a critical error.
void CheckDevice(const platform::DeviceStatus& status);

// Ends the program if a write to standard output failed: a critical error
// as above, a full disk, a device error or any other failure is reported on
// standard error; a pipe that nobody reads any more ends it quietly.
void CheckWrite(platform::WriteResult result,
                const platform::DeviceStatus& status);

}  // namespace services
