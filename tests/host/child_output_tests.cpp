/*
 * Feeds UTF-8 program output to a ChildOutput and reads the result back from the screen model it
 * draws on. Characters must arrive as CP437 bytes, and controls and escape sequences must act or
 * vanish, even when the input is cut at every byte.
 */
#include <gtest/gtest.h>

#include "platform/vt/child_output.h"

namespace platform_vt {
namespace {

struct OutputRow {
  const char* name;
  std::string output;
  std::string row1;  // the first row's characters, trailing blanks cut
  std::string row2;
};

// Literals are split after some escapes because a following "b" would be read as another hex
// digit. The unfinished 0xC3 at an end draws nothing.
const OutputRow kOutputRows[] = {
    {"plain lines", "one\r\ntwo", "one", "two"},
    {"CP437 letters and box", "é┌─┐", "\x82\xDA\xC4\xBF", ""},
    {"unmappable becomes ?", "a€日b", "a??b", ""},
    {"broken UTF-8 becomes ?",
     "a\xFF"
     "b\xC3",
     "a?b", ""},
    {"tabs to the next multiple of 8", "a\tb\t\tc", "a       b               c",
     ""},
    {"escape sequences swallowed", "\x1b[1;31mred\x1b[0m \x1b]0;title\x07ok",
     "red ok", ""},
    {"other controls dropped",
     "a\x01\x02\x0c\x0e"
     "b",
     "ab", ""},
    {"backspace and bell reach the teletype", "ab\x08X\x07", "aX", ""},
    {"graphic forms of teletype controls drawn", "•◘◙♪", "\x07\x08\x0A\x0D",
     ""},
};

std::string RowText(const platform_pc::Screen& screen, uint8_t row) {
  std::string text;
  for (uint8_t column = 0; column < screen.columns(); ++column) {
    text += char(screen.at(row, column).character);
  }
  // On a blank row the search gives npos, and adding 1 wraps to 0, so the text is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ChildOutput, DrawnThroughTheTeletypeAsCp437) {
  for (const OutputRow& row : kOutputRows) {
    platform_pc::Screen screen(80, 25, 3, platform_pc::StartContent::kBlank);
    ChildOutput output(screen);
    // Fed a byte at a time, so that every cut is tried.
    for (char each : row.output) output.Feed(&each, 1);
    EXPECT_EQ(RowText(screen, 0), row.row1) << row.name;
    EXPECT_EQ(RowText(screen, 1), row.row2) << row.name;
  }
}

TEST(ChildOutput, TabStopsAtTheLastColumn) {
  platform_pc::Screen screen(80, 25, 3, platform_pc::StartContent::kBlank);
  ChildOutput output(screen);
  // The x's fill columns 0 to 76. The next multiple of 8 is 80, past the row, so both tabs stop at
  // 79; z lands there and moves the cursor to the next row.
  std::string text = std::string(77, 'x') + "\t\tz";
  output.Feed(text.data(), text.size());
  EXPECT_EQ(screen.at(0, 79).character, 'z');
  EXPECT_EQ(screen.cursor.row, 1);
}

}  // namespace
}  // namespace platform_vt
