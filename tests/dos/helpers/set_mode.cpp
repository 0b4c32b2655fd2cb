// SETMODE: sets a BIOS video mode before a test run. "SETMODE 1" gives
// 40 columns; "SETMODE 3 43" and "SETMODE 3 50" give 80 columns with 43 or
// 50 rows on a VGA (350 or 400 scan lines, then the 8x8 font).
#include "common/ascii.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"
#include "toolchain/dos/video.h"

namespace {

// Reads a decimal number at `text[position]`, moving past it and the
// blanks before it.
[[nodiscard]] unsigned ReadNumber(const char* text, unsigned& position) {
  while (text[position] == ' ') ++position;
  unsigned value = 0;
  while (common::IsDigit(uint8_t(text[position]))) {
    value = value * 10 + unsigned(text[position++] - '0');
  }
  return value;
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  char tail[dos::kCommandTailRoom + 1];
  tail[dos::ReadCommandTail(tail)] = 0;
  unsigned position = 0;
  unsigned mode = ReadNumber(tail, position);
  unsigned rows = ReadNumber(tail, position);
  dos::SetTextMode(uint8_t(mode), uint8_t(rows));
  dos::Exit(0);
}
