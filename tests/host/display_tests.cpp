// The screen drawn through a libvterm terminal must match the PC model,
// cell for cell and colour for colour, and the terminal's own old text must
// move as the model's unknown cells do, whatever shortcuts the drawing
// takes.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/vt/cp437.h"
#include "platform/vt/display.h"

namespace platform_vt {
namespace {

// PC colour numbers to the ANSI indexes terminals use.
constexpr int kAnsiIndexOfPc[16] = {0, 4,  2,  6,  1, 5,  3,  7,
                                    8, 12, 10, 14, 9, 13, 11, 15};
constexpr uint8_t kDefaultAttribute = 0x07;

// A PC screen of `columns` by `rows` on a terminal of its own size.
struct Layout {
  const char* name;
  uint8_t columns, rows;              // the PC screen
  int terminalColumns, terminalRows;  // the terminal
  bool backColourErase;
  bool asciiWithLineDrawing = false;  // the C locale on an xterm
};

// xterm's line-drawing set as terminfo gives it.
const LineDrawing kXtermLines{
    "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B",
    ""};

TerminalTraits TraitsOf(const Layout& layout) {
  TerminalTraits traits;
  traits.backColourErase = layout.backColourErase;
  if (layout.asciiWithLineDrawing) {
    traits.glyphs = GlyphTable(Charset(Charset::Kind::kAscii), kXtermLines);
  }
  return traits;
}

// What a terminal shows for each glyph of `glyphs`, read back from one.
std::vector<uint32_t> ShownGlyphs(const GlyphTable& glyphs) {
  std::vector<uint32_t> shown;
  VTerm* terminal = vterm_new(1, 4);
  vterm_set_utf8(terminal, 1);
  VTermScreen* screen = vterm_obtain_screen(terminal);
  vterm_screen_reset(screen, 1);
  for (int byte = 0; byte < 256; ++byte) {
    const GlyphTable::Glyph& glyph = glyphs[uint8_t(byte)];
    std::string bytes = "\x1b[H";
    bytes += glyph.lineDrawing ? glyphs.enterLineDrawing() + glyph.bytes +
                                     glyphs.exitLineDrawing()
                               : glyph.bytes;
    vterm_input_write(terminal, bytes.data(), bytes.size());
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    shown.push_back(cell.chars[0] == 0 ? uint32_t(' ') : cell.chars[0]);
  }
  vterm_free(terminal);
  return shown;
}

class DisplayTest : public ::testing::Test {
 protected:
  explicit DisplayTest(Layout layout = {"80x25", 80, 25, 80, 25, true},
                       platform_pc::StartContent start = platform_pc::StartContent::kUnknown)
      : layout_(layout),
        screen_(layout.columns, layout.rows, 3, start),
        display_(layout.terminalColumns, layout.terminalRows,
                 TraitsOf(layout)) {
    if (layout.asciiWithLineDrawing) {
      expectedGlyphs_ = ShownGlyphs(TraitsOf(layout).glyphs);
    } else {
      for (int byte = 0; byte < 256; ++byte) {
        expectedGlyphs_.push_back(uint32_t(GlyphOf(uint8_t(byte))));
      }
    }
    terminal_ = vterm_new(layout.terminalRows, layout.terminalColumns);
    vterm_set_utf8(terminal_, 1);
    vterm_screen_reset(vterm_obtain_screen(terminal_), 1);
  }
  ~DisplayTest() override { vterm_free(terminal_); }

  void Feed(const std::string& bytes) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
  }
  void Draw() {
    std::string bytes = display_.Update(screen_);
    if (layout_.asciiWithLineDrawing) {
      ASSERT_TRUE(std::none_of(bytes.begin(), bytes.end(), [](char each) {
        return uint8_t(each) >= 0x80;
      }));
    }
    Feed(bytes);
  }

  VTermScreenCell CellAt(int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(vterm_obtain_screen(terminal_), VTermPos{row, column},
                          &cell);
    return cell;
  }

  // Every known cell of the model that fits, as the terminal shows it,
  // and the cursor where the model has it.
  void ExpectTerminalShowsModel() {
    int rows = std::min<int>(screen_.rows(), layout_.terminalRows);
    int columns = std::min<int>(screen_.columns(), layout_.terminalColumns);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const platform_pc::Cell& cell = screen_.at(uint8_t(row), uint8_t(column));
        if (!cell.known) continue;
        VTermScreenCell shown = CellAt(row, column);
        uint32_t glyph = shown.chars[0] == 0 ? uint32_t(' ') : shown.chars[0];
        ASSERT_EQ(glyph, expectedGlyphs_[cell.character])
            << row << "," << column;
        // The PC's default attribute is the terminal's own colours.
        if (cell.attribute == kDefaultAttribute) {
          ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&shown.fg) &&
                      VTERM_COLOR_IS_DEFAULT_BG(&shown.bg))
              << row << "," << column;
        } else {
          ASSERT_EQ(shown.fg.indexed.idx, kAnsiIndexOfPc[cell.attribute & 0x0F])
              << row << "," << column;
          ASSERT_EQ(shown.bg.indexed.idx,
                    kAnsiIndexOfPc[(cell.attribute >> 4) & 0x07])
              << row << "," << column;
        }
        ASSERT_EQ(shown.attrs.blink != 0, (cell.attribute & 0x80) != 0)
            << row << "," << column;
      }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &cursor);
    EXPECT_EQ(cursor.row, std::min<int>(screen_.cursor.row, rows - 1));
    EXPECT_EQ(cursor.col, std::min<int>(screen_.cursor.column, columns - 1));
  }

  void Write(uint8_t row, uint8_t column, const std::string& text,
             uint8_t attribute = 0x07) {
    screen_.Write({row, column}, reinterpret_cast<const uint8_t*>(text.data()),
                  text.size(), attribute);
  }

  Layout layout_;
  std::vector<uint32_t> expectedGlyphs_;
  platform_pc::Screen screen_;
  Display display_;
  VTerm* terminal_;
};

TEST_F(DisplayTest, EveryAttributeInItsAnsiColoursWithBlink) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    uint8_t character = 'A' + attribute % 26;
    screen_.Write({uint8_t(attribute / 80), uint8_t(attribute % 80)},
                  &character, 1, uint8_t(attribute));
  }
  Draw();
  ExpectTerminalShowsModel();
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
  Write(23, 0, "new", 0x1E);
  screen_.cursor = {24, 0};
  for (uint8_t each : std::string("bottom\r\n\n")) screen_.Teletype(each);
  Draw();
  ExpectTerminalShowsModel();
  // "old 2" was on row 1: up one, then up two, is gone; "old 4" is on row 0.
  EXPECT_EQ(CellAt(0, 4).chars[0], uint32_t('4'));
  EXPECT_EQ(CellAt(19, 4).chars[0], uint32_t('2'));  // old 23
  EXPECT_EQ(CellAt(19, 5).chars[0], uint32_t('3'));
  // Beside a line written on a row of the shell's, its old text stays.
  Write(0, 0, "ab");
  Draw();
  EXPECT_EQ(CellAt(0, 4).chars[0], uint32_t('4'));
}

TEST_F(DisplayTest, NothingChangedWritesNothingAndTheCursorShapeShowsOrHides) {
  Write(3, 3, "x");
  Draw();
  EXPECT_EQ(display_.Update(screen_), "");
  screen_.cursorShape = 0x0607 | platform::kCursorHiddenBit;
  EXPECT_EQ(display_.Update(screen_), "\x1b[?25l");
  screen_.cursorShape = 0x0607;
  EXPECT_EQ(display_.Update(screen_), "\x1b[?25h");
}

// The bytes of one change on a screen already drawn blank in light grey,
// the cursor at home before and after.
struct Change {
  const char* name;
  void (*make)(platform_pc::Screen&);
  std::string bytes;
};

void WriteAt(platform_pc::Screen& screen, uint8_t row, uint8_t column,
             const std::string& text, uint8_t attribute = 0x07) {
  screen.Write({row, column}, reinterpret_cast<const uint8_t*>(text.data()),
               text.size(), attribute);
}

const Change kChanges[] = {
    {"a whole clear is one erase in its colours",
     [](platform_pc::Screen& screen) {
       screen.ScrollUp(0, {0, 0, 24, 79}, 0x1F);
     },
     "\x1b[97;44m\x1b[2J"},
    {"one unchanged cell between two changes is written again",
     [](platform_pc::Screen& screen) { WriteAt(screen, 5, 0, "xbz"); },
     "\x1b[6Hxbz\x1b[H"},
    {"a longer unchanged run is skipped forward",
     [](platform_pc::Screen& screen) {
       WriteAt(screen, 5, 0, "x");
       WriteAt(screen, 5, 12, "y");
     },
     "\x1b[6Hx\x1b[11Cy\x1b[H"},
    {"the next row is reached by CR LF",
     [](platform_pc::Screen& screen) {
       WriteAt(screen, 5, 0, "x");
       WriteAt(screen, 6, 1, "y");
     },
     "\x1b[6Hx\r\n y\x1b[H"},
    {"a blank tail in another colour is erased",
     [](platform_pc::Screen& screen) {
       uint8_t blanks[70];
       std::fill(std::begin(blanks), std::end(blanks), ' ');
       WriteAt(screen, 2, 0, "ab", 0x1E);
       screen.Write({2, 10}, blanks, sizeof blanks, 0x10);
     },
     "\r\n\n\x1b[93;44mab\x1b[8C\x1b[30m\x1b[K\x1b[H"},
    {"a scroll of the whole screen at its bottom row is a line feed",
     [](platform_pc::Screen& screen) {
       screen.cursor = {24, 0};
       for (uint8_t each : std::string("\nz")) screen.Teletype(each);
       screen.cursor = {0, 0};
     },
     "\x1b[25H\nz\x1b[H"},
};

class DisplayChange : public DisplayTest,
                      public ::testing::WithParamInterface<Change> {
 protected:
  DisplayChange()
      : DisplayTest({"80x25", 80, 25, 80, 25, true}, platform_pc::StartContent::kBlank) {
  }
};

TEST_P(DisplayChange, TakesTheShortWay) {
  screen_.ScrollUp(0, {0, 0, 24, 79}, 0x07);
  Draw();
  GetParam().make(screen_);
  std::string bytes = display_.Update(screen_);
  EXPECT_EQ(bytes, GetParam().bytes);
  Feed(bytes);
  ExpectTerminalShowsModel();
}

INSTANTIATE_TEST_SUITE_P(Host, DisplayChange, ::testing::ValuesIn(kChanges),
                         [](const auto& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             if (isalnum(uint8_t(*c))) name += *c;
                           }
                           return name;
                         });

// Random writes, teletype output, scrolls and clears, drawn after every few
// steps, on terminals of the PC's size, larger and smaller, with and
// without back-colour erase.
const Layout kLayouts[] = {
    {"Same", 80, 25, 80, 25, true},
    {"SameWithoutBackColourErase", 80, 25, 80, 25, false},
    {"Larger", 80, 25, 100, 30, true},
    {"Smaller", 80, 25, 70, 20, true},
    {"Narrow", 40, 25, 40, 25, true},
    {"CLocaleWithLineDrawing", 80, 25, 80, 25, true, true},
};

class DisplayRandom : public DisplayTest,
                      public ::testing::WithParamInterface<Layout> {
 protected:
  DisplayRandom() : DisplayTest(GetParam(), platform_pc::StartContent::kUnknown) {}

  int Next(int below) { return int(random_() % unsigned(below)); }

  void Step() {
    uint8_t columns = screen_.columns(), rows = screen_.rows();
    auto attribute = uint8_t(Next(4) == 0 ? Next(256) : 0x07);
    switch (Next(7)) {
      case 0: {  // text anywhere
        std::string text(size_t(1 + Next(30)), ' ');
        for (char& each : text) each = char(Next(3) == 0 ? ' ' : Next(256));
        Write(uint8_t(Next(rows)), uint8_t(Next(columns)), text, attribute);
        break;
      }
      case 1: {  // blanks to the end of a row
        uint8_t column = uint8_t(Next(columns));
        Write(uint8_t(Next(rows)), column, std::string(columns - column, ' '),
              attribute);
        break;
      }
      case 2:  // lines through the teletype, scrolling at the bottom
        for (int i = 0, count = Next(60); i < count; ++i) {
          screen_.Teletype(uint8_t(Next(6) == 0 ? '\n' : 'a' + Next(26)));
        }
        break;
      case 3: {  // a band of whole rows scrolled
        uint8_t top = uint8_t(Next(rows)), bottom = uint8_t(Next(rows));
        if (top > bottom) std::swap(top, bottom);
        screen_.ScrollUp(uint8_t(Next(bottom - top + 3)),
                         {top, 0, bottom, uint8_t(columns - 1)}, attribute);
        break;
      }
      case 4:  // a window scrolled
        screen_.ScrollUp(uint8_t(Next(3)),
                         {uint8_t(Next(rows)), uint8_t(Next(columns)),
                          uint8_t(rows - 1), uint8_t(columns - 1)},
                         attribute);
        break;
      case 5:  // the whole screen cleared
        if (Next(3) == 0) {
          screen_.ScrollUp(0, {0, 0, uint8_t(rows - 1), uint8_t(columns - 1)},
                           attribute);
        }
        break;
      default:
        screen_.cursor = {uint8_t(Next(rows)), uint8_t(Next(columns))};
        break;
    }
  }

  std::mt19937 random_{20240617};
};

TEST_P(DisplayRandom, TheTerminalAlwaysShowsTheModel) {
  for (int row = 0; row < layout_.terminalRows; ++row) {
    Feed("\x1b[" + std::to_string(row + 1) + "Hshell text " +
         std::to_string(row));
  }
  for (int round = 0; round < 400; ++round) {
    for (int steps = Next(4); steps >= 0; --steps) Step();
    Draw();
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalShowsModel()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Host, DisplayRandom, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

class DisplayInTheCLocale : public DisplayTest {
 protected:
  DisplayInTheCLocale()
      : DisplayTest({"C", 80, 25, 80, 25, true, true},
                    platform_pc::StartContent::kBlank) {}
};

// A letter between two box lines is a line too inside the line-drawing set:
// the set is left before the letter is written again.
TEST_F(DisplayInTheCLocale, LettersBetweenBoxLinesStayLetters) {
  Write(3, 0, "\xC4x\xC4");
  Draw();
  Write(3, 0, "\xCD");
  Write(3, 2, "\xCD");
  Draw();
  ExpectTerminalShowsModel();
}

// Where the line-drawing set is G1 (screen, tmux, the Linux console), it is
// designated (terminfo's enacs) before the first box line, and again after
// a repaint: an earlier program may have left another set there.
TEST(DisplayLineDrawingSet, IsDesignatedBeforeItsFirstUseAndAfterARepaint) {
  const LineDrawing kScreenLines{"qqxxllkkmmjj", "\x0e", "\x0f",
                                 "\x1b(B\x1b)0"};
  TerminalTraits traits;
  traits.glyphs = GlyphTable(Charset(Charset::Kind::kAscii), kScreenLines);
  platform_pc::Screen screen(80, 25, 3, platform_pc::StartContent::kBlank);
  Display display(80, 25, traits);
  VTerm* terminal = vterm_new(25, 80);
  vterm_set_utf8(terminal, 1);
  vterm_screen_reset(vterm_obtain_screen(terminal), 1);
  // What another program may leave: G1 as ASCII.
  auto leaveAsciiInG1 = [&] { vterm_input_write(terminal, "\x1b)B", 3); };
  auto drawBoxLineAt = [&](uint8_t row) {
    const uint8_t line = 0xC4;
    screen.Write({row, 0}, &line, 1, 0x07);
    std::string bytes = display.Update(screen);
    vterm_input_write(terminal, bytes.data(), bytes.size());
    VTermScreenCell cell{};
    vterm_screen_get_cell(vterm_obtain_screen(terminal), VTermPos{row, 0},
                          &cell);
    EXPECT_EQ(cell.chars[0], uint32_t(U'─')) << int(row);
    return bytes;
  };
  leaveAsciiInG1();
  std::string first = drawBoxLineAt(1);
  EXPECT_LT(first.find(kScreenLines.designate), first.find("\x0eq\x0f"));
  EXPECT_EQ(drawBoxLineAt(2).find(kScreenLines.designate), std::string::npos);
  leaveAsciiInG1();
  display.Repaint();
  EXPECT_NE(drawBoxLineAt(3).find(kScreenLines.designate), std::string::npos);
  vterm_free(terminal);
}

TEST_F(DisplayTest, TheEndOnABlankScreenClearsInTheTerminalsOwnColours) {
  Write(4, 4, "text", 0x1E);
  Draw();
  screen_.ScrollUp(0, {0, 0, 24, 79}, 0x07);
  screen_.cursor = {0, 0};
  Feed(display_.Update(screen_, Display::Stage::kEnding));
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell = CellAt(row, column);
      ASSERT_EQ(cell.chars[0], 0u) << row << "," << column;
      ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << row << "," << column;
    }
  }
}

}  // namespace
}  // namespace platform_vt
