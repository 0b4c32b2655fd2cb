#include "platform/vt/terminal_checks.h"

#include <cstdio>

namespace vt {

namespace {

int Capped(int value) { return value > kMostCells ? kMostCells : value; }

// A row or column of the report, counted from 1, as a BIOS coordinate.
uint8_t Coordinate(int reported) {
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
    int row = 0, column = 0, length = 0;
    if (std::sscanf(bytes.c_str() + start, "\x1b[%d;%dR%n", &row, &column,
                    &length) == 2 &&
        length > 0) {
      bytes.erase(start, size_t(length));
      position = {Coordinate(row), Coordinate(column)};
      return true;
    }
  }
  return false;
}

platform::CursorPosition StartingCursor(bool answered,
                                        platform::CursorPosition reported,
                                        ScreenSize screen) {
  platform::CursorPosition cursor = reported;
  if (!answered) cursor = {uint8_t(screen.rows - 1), 0};
  if (cursor.row >= screen.rows) cursor.row = uint8_t(screen.rows - 1);
  if (cursor.column >= screen.columns)
    cursor.column = uint8_t(screen.columns - 1);
  return cursor;
}

}  // namespace vt
