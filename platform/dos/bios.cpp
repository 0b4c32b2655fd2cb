// The video and keyboard BIOS of a real PC (interrupts 10h and 16h) and
// text video memory.
#include "platform/dos/bios.h"

#include "common/ascii.h"
#include "platform/platform.h"
#include "toolchain/dos/keyboard.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/video.h"

namespace platform {

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint16_t kColorVideoSegment = 0xB800;
constexpr uint16_t kMonochromeVideoSegment = 0xB000;

// Bit 7 of the mode that int 10h AH=0Fh reports is the "memory not
// cleared" flag of the last mode set, not part of the mode.
constexpr uint8_t kModeNumberMask = 0x7F;

uint16_t RowColumn(CursorPosition position) {
  return uint16_t(position.row << 8 | position.column);
}

uint8_t ActivePage() { return dos::GetVideoMode().page; }

// The screen as the program found it.
struct StartVideo {
  uint8_t mode;
  uint8_t rows;
  uint8_t page;
};
StartVideo found;

}  // namespace

void RecordStartVideo() {
  dos::VideoMode video = dos::GetVideoMode();
  found = {uint8_t(video.mode & kModeNumberMask), dos::ScreenRows(),
           video.page};
}

void RestoreStartPage() {
  if (ActivePage() != found.page) dos::SetActivePage(found.page);
}

VideoState GetVideoState() {
  dos::VideoMode video = dos::GetVideoMode();
  return {uint8_t(video.mode & kModeNumberMask), video.columns,
          dos::ScreenRows()};
}

// A mode set keeps the rows in force, where a BIOS mode set alone would
// give 25 (colour switched on at 50 rows stays at 50). The mode found at
// start comes back with the rows it had: a child may have left another
// mode, and 43 or 50 rows need the 8x8 font again.
void SetVideoMode(uint8_t mode) {
  dos::SetTextMode(mode, mode == found.mode ? found.rows : dos::ScreenRows());
}

CursorPosition GetCursorPosition() {
  uint16_t rowColumn = dos::GetCursor(ActivePage()).rowColumn;
  return {uint8_t(rowColumn >> 8), uint8_t(rowColumn)};
}

void SetCursorPosition(CursorPosition position) {
  dos::SetCursorPosition(ActivePage(), RowColumn(position));
}

uint16_t GetCursorShape() { return dos::GetCursor(ActivePage()).shape; }

void SetCursorShape(uint16_t shape) { dos::SetCursorShape(shape); }

void ScrollUp(uint8_t lines, Window window, uint8_t attribute) {
  dos::ScrollUp(lines, attribute, RowColumn({window.top, window.left}),
                RowColumn({window.bottom, window.right}));
}

// Straight into text video memory: one word per cell, character then
// attribute, rows of `columns` cells from the active page's offset. Mode,
// columns and that offset come from the BIOS data area, where int 10h keeps
// them.
void WriteCharacters(CursorPosition position, const uint8_t* characters,
                     size_t count, uint8_t attribute) {
  uint8_t mode = dos::PeekByte(dos::kBiosDataSegment, dos::kBiosVideoMode);
  uint16_t columns = dos::PeekWord(dos::kBiosDataSegment, dos::kBiosColumns);
  uint16_t segment =
      mode == kMonochromeMode ? kMonochromeVideoSegment : kColorVideoSegment;
  uint16_t offset =
      uint16_t(dos::PeekWord(dos::kBiosDataSegment, dos::kBiosPageOffset) +
               (position.row * columns + position.column) * 2);
  dos::PokeBytesWithHigh(segment, offset, characters, uint16_t(count),
                         attribute);
}

void SetBorderColor(uint8_t color) { dos::SetBorderColor(color); }

void RingBell() { dos::TeletypeCharacter(common::kBell); }

bool PeekKeystroke(Keystroke& keystroke) {
  return dos::PeekKey(dos::HasEnhancedKeyboard(), keystroke);
}

Keystroke ReadKeystroke() { return dos::ReadKey(dos::HasEnhancedKeyboard()); }

void DiscardTypeAhead() {
  Keystroke keystroke;
  while (PeekKeystroke(keystroke)) (void)ReadKeystroke();
}

}  // namespace platform
