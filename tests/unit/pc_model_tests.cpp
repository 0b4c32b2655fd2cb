// The PC model's video BIOS on its own: scroll windows of every shape, the
// teletype's control bytes and its last cell, and the mode set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/pc_model.h"

namespace {

// The tables below spell out whole screens of this size, and their windows and cursor positions
// are chosen for its edges. Other dimensions would mean new expected rows throughout.
constexpr uint8_t kColumns = 6, kRows = 4;

// A 6x4 screen whose rows read "aaaaaa", "bbbbbb", ... in attribute 07h.
platform_pc::Screen LetteredScreen() {
  // The letters fill every cell, so a blank found later can only come from the operation under
  // test.
  platform_pc::Screen screen(kColumns, kRows, 3, platform_pc::StartContent::kBlank);
  for (uint8_t row = 0; row < kRows; ++row) {
    const std::string letters(kColumns, char('a' + row));
    screen.Write({row, 0}, reinterpret_cast<const uint8_t*>(letters.data()),
                 letters.size(), 0x07);
  }
  return screen;
}

// Gives the characters alone, one string for each row; attributes are not seen here and need their
// own checks.
std::vector<std::string> Rows(const platform_pc::Screen& screen) {
  std::vector<std::string> rows;
  for (uint8_t row = 0; row < screen.rows(); ++row) {
    std::string text;
    for (uint8_t column = 0; column < screen.columns(); ++column) {
      text += char(screen.at(row, column).character);
    }
    rows.push_back(text);
  }
  return rows;
}

// The window is given as top, left, bottom, right, counted from 0 with both ends included. For {0,
// 2, 2, 3} and one line, columns 2 and 3 of rows 0 to 2 move: row 0 takes "bb", row 1 takes "cc",
// row 2 goes blank and row 3 is left alone. A window past the edge is cut first, so {2, 3, 200,
// 255} acts as {2, 3, 3, 5}.
struct ScrollCase {
  const char* name;
  uint8_t lines;
  platform::Window window;
  std::vector<std::string> rows;
};

// clang-format off
const ScrollCase kScrolls[] = {
    // name                          lines  top,left,bottom,right  rows after
    {"WholeScreenByOne",              1, {0, 0, 3, 5},     {"bbbbbb", "cccccc", "dddddd", "      "}},
    {"NoLinesBlanksTheWindow",        0, {1, 1, 2, 4},     {"aaaaaa", "b    b", "c    c", "dddddd"}},
    {"AsManyLinesAsRowsBlanks",       2, {1, 1, 2, 4},     {"aaaaaa", "b    b", "c    c", "dddddd"}},
    {"MoreLinesThanRowsBlanks",       9, {1, 1, 2, 4},     {"aaaaaa", "b    b", "c    c", "dddddd"}},
    {"InnerWindowByOne",              1, {0, 2, 2, 3},     {"aabbaa", "bbccbb", "cc  cc", "dddddd"}},
    {"OneCell",                       1, {2, 5, 2, 5},     {"aaaaaa", "bbbbbb", "ccccc ", "dddddd"}},
    {"PastTheScreenIsCut",            1, {2, 3, 200, 255}, {"aaaaaa", "bbbbbb", "cccddd", "ddd   "}},
    {"RowsInvertedDoNothing",         1, {2, 0, 1, 5},     {"aaaaaa", "bbbbbb", "cccccc", "dddddd"}},
    {"ColumnsInvertedDoNothing",      0, {0, 4, 3, 3},     {"aaaaaa", "bbbbbb", "cccccc", "dddddd"}},
    {"BelowTheScreenDoesNothing",     0, {4, 0, 9, 5},     {"aaaaaa", "bbbbbb", "cccccc", "dddddd"}},
    {"RightOfTheScreenDoesNothing",   0, {0, 6, 3, 9},     {"aaaaaa", "bbbbbb", "cccccc", "dddddd"}},
};
// clang-format on

class ScrollWindow : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollWindow, MovesAndBlanksOnlyTheCellsOfTheWindow) {
  const ScrollCase& scroll = GetParam();
  platform_pc::Screen screen = LetteredScreen();
  // 1Eh differs from the 07h of the lettered cells, which makes the cells blanked by the scroll
  // recognisable.
  screen.ScrollUp(scroll.lines, scroll.window, 0x1E);
  EXPECT_EQ(Rows(screen), scroll.rows);
  for (uint8_t row = 0; row < kRows; ++row) {
    for (uint8_t column = 0; column < kColumns; ++column) {
      const platform_pc::Cell& cell = screen.at(row, column);
      // Cells that move bring their attribute along and only the blanked ones take the new one. In
      // the cases that do nothing there is no blank, so the whole screen must still be 07h.
      EXPECT_EQ(cell.attribute, cell.character == ' ' ? 0x1E : 0x07)
          << "row " << int(row) << " column " << int(column);
    }
  }
}

// The names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(PcModel, ScrollWindow, ::testing::ValuesIn(kScrolls),
                         [](const auto& info) { return info.param.name; });

// Positions are row and column from 0. With the cursor at {3, 5}, "x" fills the last cell, the
// cursor wraps, and the screen scrolls at once instead of waiting for the next character: the "x"
// ends up in row 2 and the cursor at {3, 0}.
struct TeletypeCase {
  const char* name;
  platform::CursorPosition from;
  std::string bytes;
  platform::CursorPosition to;
  std::vector<std::string> rows;
};

// clang-format off
const TeletypeCase kTeletypes[] = {
    // name                                    from     bytes     to       rows after
    {"BellChangesNothing",                     {1, 2}, "\a",     {1, 2}, {"aaaaaa", "bbbbbb", "cccccc", "dddddd"}},
    {"BackspaceMovesLeftWithoutErasing",       {1, 2}, "\b",     {1, 1}, {"aaaaaa", "bbbbbb", "cccccc", "dddddd"}},
    {"BackspaceStopsAtTheLeftEdge",            {1, 0}, "\b\bx", {1, 1}, {"aaaaaa", "xbbbbb", "cccccc", "dddddd"}},
    {"CarriageReturnGoesToTheLeftEdge",        {1, 4}, "\rx",    {1, 1}, {"aaaaaa", "xbbbbb", "cccccc", "dddddd"}},
    {"LineFeedKeepsTheColumn",                 {1, 4}, "\nx",    {2, 5}, {"aaaaaa", "bbbbbb", "ccccxc", "dddddd"}},
    {"LineFeedOnTheLastRowScrolls",            {3, 4}, "\nx",    {3, 5}, {"bbbbbb", "cccccc", "dddddd", "    x "}},
    {"EndOfARowWrapsToTheNext",                {0, 5}, "xy",      {1, 1}, {"aaaaax", "ybbbbb", "cccccc", "dddddd"}},
    {"LastCellScrollsTheWholeScreen",          {3, 5}, "x",       {3, 0}, {"bbbbbb", "cccccc", "dddddx", "      "}},
    {"CursorPastTheScreenWritesAtTheLastCell", {9, 9}, "x",       {3, 0}, {"bbbbbb", "cccccc", "dddddx", "      "}},
};
// clang-format on

class Teletype : public ::testing::TestWithParam<TeletypeCase> {};

TEST_P(Teletype, ActsOnBelBsCrLfAndWritesTheRest) {
  const TeletypeCase& teletype = GetParam();
  platform_pc::Screen screen = LetteredScreen();
  // Set directly, without any range check, which is how a case can start at {9, 9}. Teletype
  // itself must bring that back to the last cell.
  screen.cursor = teletype.from;
  for (char each : teletype.bytes) screen.Teletype(uint8_t(each));
  // The rows are compared even for bell, backspace and carriage return, since these must leave the
  // characters as they are.
  EXPECT_EQ(Rows(screen), teletype.rows);
  EXPECT_EQ(screen.cursor.row, teletype.to.row);
  EXPECT_EQ(screen.cursor.column, teletype.to.column);
}

INSTANTIATE_TEST_SUITE_P(PcModel, Teletype, ::testing::ValuesIn(kTeletypes),
                         [](const auto& info) { return info.param.name; });

// As the BIOS does: a character takes the attribute already in its cell,
// and the row a scroll brings in takes the one found at the cursor then,
// column 1 of the last row after the last cell.
TEST(PcModel, TeletypeKeepsAttributesAndScrollsInTheCursorsOne) {
  platform_pc::Screen screen = LetteredScreen();
  const uint8_t x = 'x';
  // Two different attributes in the last row tell the sources apart: "y" must keep the 2Ah of its
  // own cell, while the new row must take the 4Fh found at {3, 0}, where the cursor has wrapped
  // to.
  screen.Write({3, 0}, &x, 1, 0x4F);
  screen.Write({3, 5}, &x, 1, 0x2A);
  screen.cursor = {3, 5};
  screen.Teletype('y');
  // Written in row 3, the "y" is found in row 2 because filling the last cell scrolled the screen.
  EXPECT_EQ(screen.at(2, 5).character, 'y');
  EXPECT_EQ(screen.at(2, 5).attribute, 0x2A);
  for (uint8_t column = 0; column < kColumns; ++column) {
    EXPECT_EQ(screen.at(3, column).attribute, 0x4F) << int(column);
  }

  // A line feed keeps the column, so the attribute now comes from column 2. The cell at column 0
  // held 4Fh before; finding 71h there shows that the whole new row was filled from the cursor's
  // cell.
  screen.cursor = {3, 2};
  screen.Write({3, 2}, &x, 1, 0x71);
  screen.Teletype('\n');
  EXPECT_EQ(screen.at(3, 0).attribute, 0x71);
}

TEST(PcModel, AModeSetBlanksTakesItsWidthAndKeepsTheRows) {
  // The cells start out as unknown, so the check of cell.known below proves that the mode set
  // really wrote them.
  platform_pc::Screen screen(80, 50, 3, platform_pc::StartContent::kUnknown);
  screen.cursor = {30, 70};
  screen.SetMode(1);
  EXPECT_EQ(screen.columns(), 40);
  EXPECT_EQ(screen.rows(), 50);
  EXPECT_EQ(screen.mode(), 1);
  EXPECT_EQ(screen.cursor.row, 0);
  EXPECT_EQ(screen.cursor.column, 0);
  for (uint8_t row = 0; row < 50; ++row) {
    for (uint8_t column = 0; column < 40; ++column) {
      const platform_pc::Cell& cell = screen.at(row, column);
      // An ASSERT, so that a failure stops at the first wrong cell instead of reporting up to 2000
      // of them.
      ASSERT_TRUE(cell.known && cell.character == ' ' && cell.attribute == 7);
    }
  }
  // Back to 80 columns: the width follows the mode in both directions, while the 50 rows survive
  // both sets.
  screen.SetMode(3);
  EXPECT_EQ(screen.columns(), 80);
  EXPECT_EQ(screen.rows(), 50);
}

}  // namespace
