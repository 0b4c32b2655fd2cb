// Our own heap, inside the program's segment (memory.cpp): what RunProgram
// checks around a command, and the sizes its tests use.
#pragma once

#include <cstddef>

namespace platform {

// The most the logic holds at once, headers and rounding included, is 508
// bytes: a tail of 126 (132), the typed directory of 114 (120), the most
// that a DOS command line leaves after the longest prefix, and two list
// commands of 124 (128 each) while one replaces the other. A key's text
// comes and goes between them.
constexpr size_t kHeapArenaSize = 512;
constexpr size_t kHeapHeaderSize = 4;

// True when every block header of our own heap is whole.
[[nodiscard]] bool HeapIsIntact();

}  // namespace platform
