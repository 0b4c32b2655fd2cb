/*
 * Turns a terminal's size and cursor answer into byte-sized BIOS values. The size is capped to a
 * screen, the report is cut out of the input bytes, and StartingCursor fits the position into that
 * screen, so the size comes first.
 */
#include "platform/vt/terminal_checks.h"

#include <string_view>

#include "platform/vt/csi.h"

namespace platform_vt {

namespace {

int Capped(int value) { return value > kMostCells ? kMostCells : value; }

// A row or column of the report, counted from 1, as a BIOS coordinate.
uint8_t Coordinate(int reported) {
  // Column 80 becomes 79, and anything past 255 becomes 254, the last cell of the largest screen.
  return uint8_t(reported < 1 ? 0 : reported > kMostCells ? 254 : reported - 1);
}

}  // namespace

bool HoldsTheTitleScreen(TerminalSize size) {
  return size.columns >= kLeastColumns && size.rows >= kLeastRows;
}

ScreenSize ScreenSizeOf(TerminalSize size) {
  return {uint8_t(Capped(size.columns)), uint8_t(Capped(size.rows))};
}

bool TakeCursorReport(std::string& bytes, platform::CursorPosition& position) {
  for (size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    // ESC [ row ; column R, each number at least one digit.
    const size_t numbers = start + 2;
    const size_t end = bytes.find_first_not_of("0123456789;", numbers);
    // An arrow key such as ESC [ A stops at a letter other than R and stays in the bytes, as does
    // an unfinished report.
    if (end == std::string::npos || bytes[end] != 'R') continue;
    const std::string_view text(bytes.data() + numbers, end - numbers);
    const size_t separator = text.find(';');
    // Refuses ;5R, 5R, 5;R and 1;2;3R, leaving them in place.
    if (separator == 0 || separator == std::string_view::npos ||
        separator + 1 == text.size() ||
        text.find(';', separator + 1) != std::string_view::npos) {
      continue;
    }
    const Parameters parsed = ParseParameters(text);
    bytes.erase(start, end + 1 - start);
    position = {Coordinate(parsed.first), Coordinate(parsed.second)};
    return true;
  }
  return false;
}

platform::CursorPosition StartingCursor(bool answered,
                                        platform::CursorPosition reported,
                                        ScreenSize screen) {
  platform::CursorPosition cursor = reported;
  if (!answered) cursor = {uint8_t(screen.rows - 1), 0};
  // Rows and columns must be at least 1 here, since 0 - 1 would wrap to 255.
  if (cursor.row >= screen.rows) cursor.row = uint8_t(screen.rows - 1);
  if (cursor.column >= screen.columns)
    cursor.column = uint8_t(screen.columns - 1);
  return cursor;
}

}  // namespace platform_vt
