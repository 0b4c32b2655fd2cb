// The screen drawn through a libvterm terminal must match the PC model,
// cell for cell, and the terminal's own old text must move as the model's
// unknown cells do.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "platform/vt/cp437.h"
#include "platform/vt/display.h"

namespace vt {
namespace {

class DisplayTest : public ::testing::Test {
 protected:
  DisplayTest()
      : screen_(80, 25, 3, pc::StartContent::kUnknown), display_(80, 25) {
    terminal_ = vterm_new(25, 80);
    vterm_set_utf8(terminal_, 1);
    vterm_screen_reset(vterm_obtain_screen(terminal_), 1);
  }
  ~DisplayTest() override { vterm_free(terminal_); }

  void Feed(const std::string& bytes) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
  }
  void Draw() { Feed(display_.Update(screen_)); }

  VTermScreenCell CellAt(int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(vterm_obtain_screen(terminal_), VTermPos{row, column},
                          &cell);
    return cell;
  }

  // Every known cell of the model as the terminal shows it.
  void ExpectTerminalShowsModel() {
    for (uint8_t row = 0; row < 25; ++row) {
      for (uint8_t column = 0; column < 80; ++column) {
        const pc::Cell& cell = screen_.at(row, column);
        if (!cell.known) continue;
        char32_t glyph = GlyphOf(cell.character);
        uint32_t shown = CellAt(row, column).chars[0];
        ASSERT_EQ(shown == 0 ? uint32_t(' ') : shown, uint32_t(glyph))
            << int(row) << "," << int(column);
      }
    }
  }

  pc::Screen screen_;
  Display display_;
  VTerm* terminal_;
};

// PC colour numbers to the ANSI indexes terminals use.
constexpr int kAnsiIndexOfPc[16] = {0, 4,  2,  6,  1, 5,  3,  7,
                                    8, 12, 10, 14, 9, 13, 11, 15};

TEST_F(DisplayTest, EveryAttributeInItsAnsiColoursWithBlink) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    uint8_t character = 'A' + attribute % 26;
    screen_.Write({uint8_t(attribute / 80), uint8_t(attribute % 80)},
                  &character, 1, uint8_t(attribute));
  }
  Draw();
  ExpectTerminalShowsModel();
  for (int attribute = 0; attribute < 256; ++attribute) {
    VTermScreenCell cell = CellAt(attribute / 80, attribute % 80);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg));
    EXPECT_EQ(cell.fg.indexed.idx, kAnsiIndexOfPc[attribute & 0x0F])
        << attribute;
    EXPECT_EQ(cell.bg.indexed.idx, kAnsiIndexOfPc[(attribute >> 4) & 0x07])
        << attribute;
    EXPECT_EQ(cell.attrs.blink != 0, (attribute & 0x80) != 0) << attribute;
  }
}

TEST_F(DisplayTest, ScrollsMoveTheTerminalsOwnTextAsOnAPc) {
  // The shell's output, which the model knows nothing of.
  for (int row = 1; row <= 24; ++row) {
    Feed("old " + std::to_string(row) + (row < 24 ? "\r\n" : ""));
  }
  screen_.cursor = {24, 0};
  Draw();
  // The text view (rows 0-23) up one row, then the whole screen up two
  // through the teletype, with writes in between.
  screen_.ScrollUp(1, {0, 0, 23, 79}, 0x07);
  const uint8_t text[] = "new";
  screen_.Write({23, 0}, text, 3, 0x1E);
  screen_.cursor = {24, 0};
  for (uint8_t each : std::string("bottom\r\n\n")) screen_.Teletype(each);
  Draw();
  ExpectTerminalShowsModel();
  // "old 2" was on row 1: up one, then up two, is gone; "old 4" is on row 0.
  EXPECT_EQ(CellAt(0, 4).chars[0], uint32_t('4'));
  EXPECT_EQ(CellAt(19, 4).chars[0], uint32_t('2'));  // old 23
  EXPECT_EQ(CellAt(19, 5).chars[0], uint32_t('3'));
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &cursor);
  EXPECT_EQ(cursor.row, screen_.cursor.row);
  EXPECT_EQ(cursor.col, screen_.cursor.column);
}

TEST_F(DisplayTest, NothingChangedWritesNothingAndTheCursorShapeShowsOrHides) {
  screen_.Write({3, 3}, reinterpret_cast<const uint8_t*>("x"), 1, 0x07);
  Draw();
  EXPECT_EQ(display_.Update(screen_), "");
  screen_.cursorShape = 0x0607 | platform::kCursorHiddenBit;
  EXPECT_EQ(display_.Update(screen_), "\x1b[?25l");
  screen_.cursorShape = 0x0607;
  EXPECT_EQ(display_.Update(screen_), "\x1b[?25h");
}

}  // namespace
}  // namespace vt
