// SETMODE: sets a BIOS video mode before a test run. "SETMODE 1" gives
// 40 columns; "SETMODE 3 43" and "SETMODE 3 50" give 80 columns with 43 or
// 50 rows on a VGA (350 or 400 scan lines, then the 8x8 font).
#include "platform/dos/start.h"
#include "tests/dos/helpers/helper_calls.h"

namespace {

// Reads a decimal number at `text[position]`, moving past it and the
// blanks before it.
[[nodiscard]] unsigned ReadNumber(const char* text, unsigned& position) {
  while (text[position] == ' ') ++position;
  unsigned value = 0;
  while (text[position] >= '0' && text[position] <= '9') {
    value = value * 10 + unsigned(text[position++] - '0');
  }
  return value;
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  char tail[128];
  helper::ReadCommandTail(tail);
  unsigned position = 0;
  unsigned mode = ReadNumber(tail, position);
  unsigned rows = ReadNumber(tail, position);
  if (rows == 43) helper::SelectScanLines(1);
  if (rows == 50) helper::SelectScanLines(2);
  dos::SetVideoMode(uint8_t(mode));
  if (rows == 43 || rows == 50) helper::LoadSmallFont();
  dos::Exit(0);
}
