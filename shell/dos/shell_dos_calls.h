// The DOS calls that KCOMMAND.COM needs beyond platform/dos/dos_calls.h, in
// the same style: one small function per call.
//
//   int 21h AH=08h  read a key from standard input, no echo
//   int 21h AH=19h  current drive
//   int 21h AH=1Ah  set the disk transfer area
//   int 21h AH=36h  free space of a drive
//   int 21h AH=47h  current directory of a drive
//   int 21h AH=4Eh  find the first matching entry
//   int 21h AH=4Fh  find the next matching entry
#pragma once

#include <stdint.h>

#include "platform/dos/dos_calls.h"

namespace shell_dos {

// int 21h AH=08h: one byte of standard input, without echo; it follows
// redirection, and an extended key comes as 0 and then its scan code.
[[nodiscard]] inline uint8_t ReadInputByte() {
  return uint8_t(dos::CallDos({0x0800, 0, 0, 0}).registers.ax);
}

// int 21h AH=19h: the current drive, 0 for A:.
[[nodiscard]] inline uint8_t CurrentDrive() {
  return uint8_t(dos::CallDos({0x1900, 0, 0, 0}).registers.ax);
}

// What FindFirst and FindNext leave in the disk transfer area.
struct [[gnu::packed]] FindData {
  uint8_t reserved[21];  // DOS's own state between the calls
  uint8_t attributes;
  uint16_t time;  // hours << 11 | minutes << 5 | seconds / 2
  uint16_t date;  // (year - 1980) << 9 | month << 5 | day
  uint32_t size;
  char name[13];  // "NAME.EXT", NUL-terminated
};
static_assert(sizeof(FindData) == 43);

// int 21h AH=1Ah: the disk transfer area becomes DS:DX.
inline void SetTransferArea(FindData* area) {
  dos::CallDos({0x1A00, 0, 0, dos::Near(area)});
}

// int 21h AH=36h: for drive DL (1 for A:), AX sectors per cluster (FFFFh:
// no such drive), BX free clusters, CX bytes per sector.
[[nodiscard]] inline dos::Registers FreeSpace(uint8_t drive) {
  return dos::CallDos({0x3600, 0, 0, drive}).registers;
}

// int 21h AH=47h: the current directory of drive DL (1 for A:) into DS:SI,
// without drive and leading backslash, NUL-terminated, at most 64 bytes.
[[nodiscard]] inline bool GetCurrentDirectory(uint8_t drive, char* path) {
  uint16_t ax = 0x4700;
  bool failed;
  asm volatile("int $0x21"
               : "+a"(ax), "=@ccc"(failed)
               : "d"(uint16_t(drive)), "S"(dos::Near(path))
               : "memory");
  return !failed;
}

// int 21h AH=4Eh: the first entry matching the pattern at DS:DX with
// attributes CX, into the disk transfer area; AX the error on failure.
[[nodiscard]] inline dos::DosResult FindFirst(const char* pattern,
                                              uint16_t attributes) {
  return dos::CallDos({0x4E00, 0, attributes, dos::Near(pattern)});
}

// int 21h AH=4Fh: the next entry of the search in the transfer area.
[[nodiscard]] inline dos::DosResult FindNext() {
  return dos::CallDos({0x4F00, 0, 0, 0});
}

// DOS error codes that a search gives.
constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorPathNotFound = 3;
constexpr uint16_t kErrorAccessDenied = 5;
constexpr uint16_t kErrorNoMoreFiles = 18;

}  // namespace shell_dos
