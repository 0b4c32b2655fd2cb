// The video BIOS (interrupt 10h) and what it keeps in the BIOS data area.
//
//   int 10h AH=00h  set video mode
//   int 10h AH=01h  set cursor shape
//   int 10h AH=02h  set cursor position
//   int 10h AH=03h  get cursor position and shape
//   int 10h AH=05h  select active display page
//   int 10h AH=06h  scroll window up
//   int 10h AH=0Bh  set border colour (BH=0)
//   int 10h AH=0Fh  get video mode, columns, active page
//   int 10h AX=1112h  load the 8x8 font (43 rows on EGA, 50 on VGA)
//   int 10h AH=12h  BL=10h: EGA/VGA information (BL unchanged: none)
//   int 10h AH=12h  BL=30h: select 200, 350 or 400 scan lines (VGA)
#pragma once

#include <stdint.h>

#include "toolchain/dos/interrupts.h"
#include "toolchain/dos/memory.h"

namespace dos {

struct VideoMode {
  uint8_t mode;
  uint8_t columns;
  uint8_t page;
};

// int 10h AH=0Fh: get video mode (AL), columns (AH), active page (BH).
[[nodiscard, gnu::always_inline]] inline VideoMode GetVideoMode() {
  Registers out = CallVideo<kReadsAx>({0x0F00, 0, 0, 0});
  return {uint8_t(out.ax), uint8_t(out.ax >> 8), uint8_t(out.bx >> 8)};
}

// int 10h AH=00h: set video mode AL.
[[gnu::always_inline]] inline void SetVideoMode(uint8_t mode) {
  CallVideo<kReadsAx>({mode, 0, 0, 0});
}

// int 10h AH=01h: set cursor shape (CH start line, CL end line).
[[gnu::always_inline]] inline void SetCursorShape(uint16_t shape) {
  CallVideo<kReadsCx>({0x0100, 0, shape, 0});
}

// int 10h AH=02h: set cursor position (DH row, DL column) on page BH.
[[gnu::always_inline]] inline void SetCursorPosition(uint8_t page,
                                                     uint16_t rowColumn) {
  CallVideo<kReadsBx | kReadsDx>({0x0200, uint16_t(page << 8), 0, rowColumn});
}

struct Cursor {
  uint16_t shape;      // CH start line, CL end line
  uint16_t rowColumn;  // DH row, DL column
};

// int 10h AH=03h: get cursor position (DX) and shape (CX) of page BH.
[[nodiscard, gnu::always_inline]] inline Cursor GetCursor(uint8_t page) {
  Registers out = CallVideo<kReadsBx>({0x0300, uint16_t(page << 8), 0, 0});
  return {out.cx, out.dx};
}

// int 10h AH=05h: select the active display page AL.
[[gnu::always_inline]] inline void SetActivePage(uint8_t page) {
  CallVideo<kReadsAx>({uint16_t(0x0500 | page), 0, 0, 0});
}

// int 10h AH=06h: scroll the window CH,CL..DH,DL up AL lines (0 blanks it),
// filling with attribute BH.
[[gnu::always_inline]] inline void ScrollUp(uint8_t lines, uint8_t attribute,
                                            uint16_t topLeft,
                                            uint16_t bottomRight) {
  CallVideo({uint16_t(0x0600 | lines), uint16_t(attribute << 8), topLeft,
             bottomRight});
}

// int 10h AH=0Bh BH=0: set the border (overscan) colour BL.
[[gnu::always_inline]] inline void SetBorderColor(uint8_t color) {
  CallVideo<kReadsBx>({0x0B00, color, 0, 0});
}

// int 10h AH=0Eh: the teletype writes AL on the active page (BH 0 is
// enough for BEL, which only beeps).
[[gnu::always_inline]] inline void TeletypeCharacter(uint8_t character) {
  CallVideo<kReadsBx>({uint16_t(0x0E00 | character), 0, 0, 0});
}

// int 10h AX=1112h BL=0: the 8x8 font in block 0; the BIOS recomputes the
// row count from the scan lines of the mode in force.
[[gnu::always_inline]] inline void LoadSmallFont() {
  CallVideo<kReadsBx>({0x1112, 0x0000, 0, 0});
}

// int 10h AH=12h BL=30h: scan lines for the next mode set (AL=0 200,
// 1 350, 2 400).
[[gnu::always_inline]] inline void SelectScanLines(uint8_t choice) {
  CallVideo<kReadsBx>({uint16_t(0x1200 | choice), 0x0030, 0, 0});
}

// int 10h AH=12h BL=10h: an EGA or VGA answers by changing BL.
[[nodiscard, gnu::always_inline]] inline bool HasEgaOrVga() {
  return uint8_t(CallVideo<kReadsBx>({0x1200, 0xFF10, 0, 0}).bx) != 0x10;
}

// Sets text mode `mode` with `rows` rows: 43 and 50 rows take 350 or 400
// scan lines (VGA; an EGA has 350 already) and then the 8x8 font. Any other
// count is the mode's own.
inline void SetTextMode(uint8_t mode, uint8_t rows) {
  bool smallFont = rows == 43 || rows == 50;
  if (smallFont) SelectScanLines(rows == 43 ? 1 : 2);
  SetVideoMode(mode);
  if (smallFont) LoadSmallFont();
}

// The BIOS data area's video fields.
constexpr uint16_t kBiosVideoMode = 0x49;
constexpr uint16_t kBiosColumns = 0x4A;
constexpr uint16_t kBiosPageOffset = 0x4E;  // of the active page in memory
constexpr uint16_t kBiosCursors = 0x50;     // column, row of pages 0 to 7
constexpr uint16_t kBiosActivePage = 0x62;
constexpr uint16_t kBiosRowsLessOne = 0x84;  // EGA and VGA only

// The rows on the screen: an EGA or VGA keeps them less one at 0040:0084;
// older adapters have 25 and keep nothing there.
[[nodiscard]] inline uint8_t ScreenRows() {
  if (!HasEgaOrVga()) return 25;
  return uint8_t(PeekByte(kBiosDataSegment, kBiosRowsLessOne) + 1);
}

}  // namespace dos
