/*
 * Compares a terminal's 25 rows of 80 columns with the title screen and describes the first
 * mismatch it meets. The fixed rows come from TitleRows and are compared whole; rows whose wording
 * may vary are checked only for where their text lies, and the remaining rows must be blank.
 * Colours and then the cursor come last, so a wrong character is reported before a wrong colour.
 */
#include "title_screen_expected.h"

#include <vector>

#include "host_helpers.h"

namespace host_test {

namespace {

struct TitleRow {
  int row;
  int column;
  std::string text;
};

// A text at column 28 must be 22 cells wide and one at column 22 must be 37, the widths
// TitleScreenDifference pads for.
std::vector<TitleRow> TitleRows() {
  const std::string side = "│", blank = "│" + Repeat(" ", 20) + "│";
  return {
      {7, 28, "┌" + Repeat("─", 20) + "┐"},
      {8, 28, blank},
      {9, 28, side + "    Kestrova        " + side},
      {10, 28, side + " Hidden File Viewer " + side},
      {11, 28, blank},
      {13, 28, side + "/S to Conduct Search" + side},
      {14, 28, blank},
      {15, 28, "└" + Repeat("─", 20) + "┘"},
      {18, 22, "╔" + Repeat("═", 35) + "╗"},
      {19, 22, "║     Press any key to continue     ║"},
      {20, 22, "╚" + Repeat("═", 35) + "╝"},
  };
}

}  // namespace

std::string TitleScreenDifference(const PtyTerminal& terminal,
                                  Colours lightGreyOnBlack) {
  for (const TitleRow& expected : TitleRows()) {
    // The width in cells, which text.size() would not give, since a box character takes several
    // bytes in UTF-8. At column 28, 27 spaces, 22 cells and 31 spaces make 80.
    int width = expected.column == 28 ? 22 : 37;
    std::string line = Repeat(" ", expected.column - 1) + expected.text +
                       Repeat(" ", 80 - (expected.column - 1) - width);
    if (terminal.Row(expected.row) != line) {
      return "row " + std::to_string(expected.row) + ": " +
             terminal.Row(expected.row);
    }
  }
  // The credit row is boxed, whatever its words.
  if (terminal.Row(12).find(Repeat(" ", 27) + "│") != 0) {
    return "row 12: " + terminal.Row(12);
  }
  // The notice: row 1 within columns 1-39, row 2 within 1-20.
  if (terminal.Row(1).substr(0, 39) == Repeat(" ", 39) ||
      terminal.Row(1).substr(39) != Repeat(" ", 41)) {
    return "row 1: " + terminal.Row(1);
  }
  if (terminal.Row(2).substr(0, 20) == Repeat(" ", 20) ||
      terminal.Row(2).substr(20) != Repeat(" ", 60)) {
    return "row 2: " + terminal.Row(2);
  }
  for (int row : {3, 4, 5, 6, 16, 17, 21, 22, 23, 24, 25}) {
    if (terminal.Row(row) != Repeat(" ", 80)) {
      return "row " + std::to_string(row) + ": " + terminal.Row(row);
    }
  }
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      Colours colours = terminal.ColoursAt(row, column);
      if (colours.foreground != lightGreyOnBlack.foreground ||
          colours.background != lightGreyOnBlack.background) {
        return "colours at " + std::to_string(row) + "," +
               std::to_string(column) + ": " +
               std::to_string(colours.foreground) + " on " +
               std::to_string(colours.background);
      }
    }
  }
  if (terminal.CursorVisible()) return "the cursor is visible";
  return "";
}

}  // namespace host_test
