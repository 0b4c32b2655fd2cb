// Our own heap, inside the program's segment (memory.cpp): what RunProgram
// checks around a command, and the sizes its tests use.
#pragma once

#include <cstddef>

namespace platform {

// The most the logic holds at once is about 940 bytes: the tail, the typed
// directory and two list commands while one replaces the other.
constexpr size_t kHeapArenaSize = 1280;
constexpr size_t kHeapHeaderSize = 4;

// True when every block header of our own heap is whole.
[[nodiscard]] bool HeapIsIntact();

}  // namespace platform
