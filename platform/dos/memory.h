// Our own heap, inside the program's segment (memory.cpp): what RunProgram
// checks around a command, and the sizes its tests use.
#pragma once

#include <cstddef>

namespace platform {

// The most the logic holds at once, headers and rounding included, is 936
// bytes: a tail of 126 (132), the typed directory of 255 (260) and two list
// commands of 265 (272 each) while one replaces the other. A key's text
// comes and goes between them.
constexpr size_t kHeapArenaSize = 1024;
constexpr size_t kHeapHeaderSize = 4;

// True when every block header of our own heap is whole.
[[nodiscard]] bool HeapIsIntact();

}  // namespace platform
