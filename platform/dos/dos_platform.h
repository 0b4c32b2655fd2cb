// What the files of platform/dos share among themselves.
#pragma once

#include "platform/platform.h"

namespace platform::dos_platform {

// What our critical-error handler saw during the last DOS call. Cleared
// before each call that may reach a device.
void ClearCriticalError();
void TakeCriticalError(DeviceStatus& status);

// The display page found at start, to be selected again at the end.
void RecordStartState();
[[nodiscard]] uint8_t PageFound();

// Our own heap, inside the program's segment. The most the logic holds at
// once is about 940 bytes: the tail, the typed directory and two list
// commands while one replaces the other.
constexpr size_t kHeapArenaSize = 1280;
constexpr size_t kHeapHeaderSize = 4;

// True when every block header of our own heap is whole.
[[nodiscard]] bool HeapIsIntact();

}  // namespace platform::dos_platform
