// The BIOS and DOS calls that only the test helpers need, in the style of
// platform/dos/dos_calls.h: one small function per call.
//
//   int 10h AX=1112h       load the 8x8 font (43 rows on EGA, 50 on VGA)
//   int 10h AH=12h BL=30h  select 200, 350 or 400 scan lines (VGA)
//   int 16h AH=05h         put a keystroke into the keyboard buffer
//   int 21h AH=3Ch         create a file
//   int 21h AH=3Dh         open a file
//   int 21h AH=3Eh         close a handle
//   int 21h AX=4202h       move the file pointer to the end
//   int 21h AH=4Dh         exit code of the last child
#pragma once

#include <stdint.h>

#include "platform/dos/dos_calls.h"

namespace helper {

// int 10h AX=1112h BL=0: the 8x8 font in block 0; the BIOS recomputes the
// row count from the scan lines of the mode in force.
inline void LoadSmallFont() { dos::CallVideo({0x1112, 0x0000, 0, 0}); }

// int 10h AH=12h BL=30h: scan lines for the next mode set (AL=0 200,
// 1 350, 2 400).
inline void SelectScanLines(uint8_t choice) {
  dos::CallVideo({uint16_t(0x1200 | choice), 0x0030, 0, 0});
}

// int 16h AH=05h: CH scan code, CL character; AL=0 when it was stored,
// 1 when the buffer is full.
[[nodiscard]] inline bool StoreKeystroke(uint16_t keystroke) {
  uint16_t ax = 0x0500;
  asm volatile("int $0x16" : "+a"(ax) : "c"(keystroke) : "cc", "memory");
  return uint8_t(ax) == 0;
}

// int 21h AH=3Ch: create (or truncate) the file named at DS:DX; AX handle.
[[nodiscard]] inline dos::DosResult CreateFile(const char* name) {
  return dos::CallDos({0x3C00, 0, 0, dos::Near(name)});
}

// int 21h AX=3D01h: open the file named at DS:DX for writing; AX handle.
[[nodiscard]] inline dos::DosResult OpenFileForWriting(const char* name) {
  return dos::CallDos({0x3D01, 0, 0, dos::Near(name)});
}

// int 21h AH=3Eh: close handle BX.
inline void CloseFile(uint16_t handle) { dos::CallDos({0x3E00, handle, 0, 0}); }

// int 21h AX=4202h: move the file pointer of BX to the end (CX:DX = 0).
inline void SeekToEnd(uint16_t handle) { dos::CallDos({0x4202, handle, 0, 0}); }

// int 21h AH=4Dh: the exit code of the child that ended last (AL).
[[nodiscard]] inline uint8_t ChildExitCode() {
  return uint8_t(dos::CallDos({0x4D00, 0, 0, 0}).registers.ax);
}

// The command tail at PSP:81h as a NUL-terminated string in `tail` (at most
// 127 bytes, cut at the carriage return).
inline void ReadCommandTail(char (&tail)[128]) {
  uint16_t segment = dos::CodeSegment();
  unsigned length = 0;
  for (; length < 127; ++length) {
    uint8_t byte = dos::PeekByte(segment, uint16_t(0x81 + length));
    if (byte == '\r') break;
    tail[length] = char(byte);
  }
  tail[length] = 0;
}

// Writes a NUL-terminated string to a handle.
inline void WriteString(uint16_t handle, const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  (void)dos::Write(handle, text, length);
}

}  // namespace helper
