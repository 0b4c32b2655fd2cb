// Writing to a file or pipe handle, for kestrova.exe and kcommand.exe.
#pragma once

#include <windows.h>

#include <string>

#include "common/write_result.h"

namespace platform_windows {

// Writes every byte; false with GetLastError() set when that failed. A
// write that takes nothing without an error is taken as a full disk.
[[nodiscard]] bool WriteAll(HANDLE handle, const std::string& bytes);

// What the error of a failed write means to its reader.
[[nodiscard]] common::WriteResult WriteFailureOf(DWORD error);

}  // namespace platform_windows
