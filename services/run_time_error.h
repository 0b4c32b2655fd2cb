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
};

[[nodiscard]] TextView RunTimeErrorText(RunTimeError error);

// The run-time error that a critical error of DOS becomes.
[[nodiscard]] RunTimeError ErrorForCriticalError(
    const platform::DeviceStatus& status);

// Reports the error with the location just after the failing call, and ends
// the program with exit code 1. `caller` is the return address of the
// service that the logic called.
[[noreturn]] void RaiseRunTimeError(RunTimeError error, const void* caller);

// Ctrl-C or Ctrl-Break inside InputLine: "*Break*" at the cursor, then the
// end of an error report.
[[noreturn]] void RaiseBreak();

// A failure before the logic starts, or of the memory chain around a
// command: the text between two new lines, no location, no key wait.
[[noreturn]] void FailOutsideLogic(TextView message);

// Ends the program if the device status reports a critical error.
void CheckDevice(const platform::DeviceStatus& status, const void* caller);

// The return address of the service that is running now, for the report.
#define KESTROVA_CALLER() __builtin_return_address(0)

}  // namespace services
