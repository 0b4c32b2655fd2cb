// The title screen: the layout cell for cell, the key wait, other screens.
#include "sim_fixture.h"

namespace {

// The finished 80x25 title screen, row by row (code page 437 bytes).
std::vector<std::string> GoldenTitleScreen() {
  std::vector<std::string> rows(25, std::string(80, ' '));
  // Row and column count from 1, as in AttributeAt. The text must fit its row: replace()
  // overwrites exactly as many blanks as it writes, so each row stays 80 wide.
  auto put = [&rows](int row, int column, const std::string& text) {
    rows[row - 1].replace(column - 1, text.size(), text);
  };
  // With its two corners the upper frame is 22 cells wide, columns 28 to 49, and the lower one 37,
  // columns 22 to 58.
  const std::string single(20, '\xC4'), doubled(35, '\xCD');
  put(1, 1, "Kestrova v1.0 - shows hidden DOS files.");
  put(2, 1, "Use at your own risk");
  put(7, 28, "\xDA" + single + "\xBF");
  put(8, 28, "\xB3                    \xB3");
  put(9, 28, "\xB3    Kestrova        \xB3");
  put(10, 28, "\xB3 Hidden File Viewer \xB3");
  put(11, 28, "\xB3                    \xB3");
  put(12, 28, "\xB3    Version 1.0     \xB3");
  put(13, 28, "\xB3/S to Conduct Search\xB3");
  put(14, 28, "\xB3                    \xB3");
  put(15, 28, "\xC0" + single + "\xD9");
  put(18, 22, "\xC9" + doubled + "\xBB");
  put(19, 22, "\xBA     Press any key to continue     \xBA");
  put(20, 22, "\xC8" + doubled + "\xBC");
  return rows;
}

class TitleScreenTest : public SimTest {
 protected:
  // Captures the screen while the title screen waits for its key.
  std::vector<std::string> ScreenDuringWait() {
    std::vector<std::string> rows;
    machine().interpreter = nullptr;
    try {
      // No key is queued, so the wait throws KeyboardStarved and the handler reads the screen as
      // it stood then. A run that returns without waiting gives no rows, which fails the callers'
      // checks.
      RunKestrova("");
    } catch (const platform_sim::KeyboardStarved&) {
      for (int row = 1; row <= machine().screen.rows(); ++row) {
        rows.push_back(machine().Row(row));
      }
    }
    return rows;
  }
};

TEST_F(TitleScreenTest, DrawsTheLayoutCellForCellInLightGreyOnBlack) {
  // Leaves text in another colour from before the run: unless the program clears it, the attribute
  // check below meets 0x1E instead of 0x07.
  machine().screen.Write({3, 3}, reinterpret_cast<const uint8_t*>("old"), 3,
                         0x1E);
  EXPECT_EQ(ScreenDuringWait(), GoldenTitleScreen());
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(AttributeAt(row, column), 0x07) << row << "," << column;
    }
  }
  // The cursor counts from 0, and it rests under the two heading lines, not under the lower box.
  EXPECT_EQ(machine().screen.cursor.row, 2);  // row 3, column 1
  EXPECT_EQ(machine().screen.cursor.column, 0);
  EXPECT_FALSE(CursorVisible());
}

TEST_F(TitleScreenTest, EndsBlankWithTheCursorVisibleAtTheTopLeft) {
  // Queued before the run, since nothing can press a key during it.
  machine().Type("x");
  EXPECT_EQ(RunKestrova(""), 0);
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(machine().Row(row), std::string(80, ' ')) << row;
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(AttributeAt(row, column), 0x07);
    }
  }
  EXPECT_EQ(machine().screen.cursor.row, 0);
  EXPECT_EQ(machine().screen.cursor.column, 0);
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(int(machine().screen.border), 0);
  // Without /S no interpreter is started.
  EXPECT_TRUE(machine().children.empty());
}

struct KeyCase {
  const char* name;
  std::vector<platform::Keystroke> keys;
  // False when every key in the list is passed over, so that the run starves.
  bool endsWait;
};

// WithParamInterface adds the parameter to a fixture that already has a base; TestWithParam would
// bring a second ::testing::Test.
class TitleKeyTest : public TitleScreenTest,
                     public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TitleKeyTest, EndsTheWaitOnlyOnAKeystroke) {
  for (platform::Keystroke key : GetParam().keys) machine().Press(key);
  if (GetParam().endsWait) {
    EXPECT_EQ(RunKestrova(""), 0);
    // Keys passed over are consumed too: CtrlBreakThenLetter queues three, and the third ends the
    // wait with none left.
    EXPECT_EQ(machine().keyboard.size(), 0u);
  } else {
    EXPECT_THROW(RunKestrova(""), platform_sim::KeyboardStarved);
  }
}

// The low byte alone does not decide: 0x48E0 ends the wait and 0x91E0 does not. The names become
// test names, so they must be unique and hold no blanks or signs.
INSTANTIATE_TEST_SUITE_P(
    Keys, TitleKeyTest,
    ::testing::Values(
        KeyCase{"Letter", {0x1E61}, true}, KeyCase{"Enter", {0x1C0D}, true},
        KeyCase{"Escape", {0x011B}, true}, KeyCase{"CtrlC", {0x2E03}, true},
        KeyCase{"F1", {0x3B00}, true}, KeyCase{"ShiftF1", {0x5400}, true},
        KeyCase{"AltX", {0x2D00}, true}, KeyCase{"GreyUp", {0x48E0}, true},
        KeyCase{"CtrlHome", {0x7700}, true}, KeyCase{"F12", {0x8600}, true},
        KeyCase{"CtrlBreak", {0x0000}, false},
        KeyCase{"CtrlUp", {0x8D00}, false},
        KeyCase{"CtrlDownGrey", {0x91E0}, false},
        KeyCase{"CtrlBreakThenLetter", {0x0000, 0x8D00, 0x1E61}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TitleScreenTest, ShiftsThePictureOnFortyColumnsWithoutAnError) {
  NewMachine(40, 25, 1);
  std::vector<std::string> rows = ScreenDuringWait();
  // Must stop the test here, because the lines below index rows, which is empty if the wait was
  // never reached.
  ASSERT_EQ(rows.size(), 25u);
  // Each box line starts at column 1 of the row after its Locate, so the
  // lines fall on every other row and the text view scrolls under them.
  EXPECT_EQ(rows[6].substr(0, 22), "\xDA" + std::string(20, '\xC4') + "\xBF");
  EXPECT_EQ(rows[7], std::string(40, ' '));
  EXPECT_EQ(rows[8].substr(0, 22), "\xB3                    \xB3");
  // Box lines lie two apart, so the sixth line of the upper box is at index 6 + 2 * 5 = 16.
  EXPECT_EQ(rows[16].substr(0, 22), "\xB3    Version 1.0     \xB3");
  EXPECT_EQ(rows[18].substr(0, 37), "\xC9" + std::string(35, '\xCD') + "\xBB");
  EXPECT_EQ(rows[22].substr(0, 37), "\xC8" + std::string(35, '\xCD') + "\xBC");
  // The heading has 39 characters, so it still fits in 40 columns and stays in place.
  EXPECT_EQ(rows[0], "Kestrova v1.0 - shows hidden DOS files. ");
}

TEST_F(TitleScreenTest, SetsTheColourModeOfTheSameWidthWhenColourIsOff) {
  struct {
    uint8_t foundMode, expectedMode;
    // Counts only the change at the start; a 1 here means two mode sets in the whole run.
    int sets;
  } cases[] = {{2, 3, 1}, {0, 1, 1}, {3, 3, 0}, {7, 7, 0}};
  for (auto each : cases) {
    // Comes before Type, as a fresh machine has no keys queued, and lets modeSets start anew for
    // each case.
    NewMachine(each.foundMode <= 1 ? 40 : 80, 25, each.foundMode);
    machine().Type("x");
    EXPECT_EQ(RunKestrova(""), 0);
    // The mode is set back to the one found only if it was changed.
    EXPECT_EQ(machine().screen.modeSets, each.sets * 2) << int(each.foundMode);
    EXPECT_EQ(machine().screen.mode(), each.foundMode);
  }
}

TEST_F(TitleScreenTest, WritesBoxLinesToRedirectedOutputAsCrLfLines) {
  machine().standardOutputIsConsole = false;
  machine().Type("x");
  EXPECT_EQ(RunKestrova(""), 0);
  const std::string& out = machine().standardOutput;
  // 22 cells and CR LF make 24 bytes: the output begins with the frame itself, with no blanks
  // standing in for column 28.
  EXPECT_EQ(out.substr(0, 24), "\xDA" + std::string(20, '\xC4') + "\xBF\r\n");
  EXPECT_NE(out.find("\xBA     Press any key to continue     \xBA\r\n"),
            std::string::npos);
  EXPECT_NE(out.find("Kestrova v1.0 - shows hidden DOS files.\r\nUse at your "
                     "own risk\r\n"),
            std::string::npos);
  // The screen was still cleared, and nothing was drawn on it.
  EXPECT_EQ(machine().Row(7), std::string(80, ' '));
}

TEST_F(TitleScreenTest, RedirectedInputEndsTheWaitWithOneByte) {
  machine().standardInputIsConsole = false;
  machine().standardInput = "ab";
  EXPECT_EQ(RunKestrova(""), 0);
  // The "b" stays unread for whoever reads the input next.
  EXPECT_EQ(machine().standardInputRead, 1u);
  EXPECT_EQ(machine().Row(7), std::string(80, ' '));
}

TEST_F(TitleScreenTest, RedirectedInputAtItsEndEndsAtOnceWithoutTheClear) {
  machine().standardInputIsConsole = false;
  EXPECT_EQ(RunKestrova(""), 0);
  // Offset 27 is column 28. The picture is still there, whereas the run that read a byte ended
  // with this row blank.
  EXPECT_EQ(machine().Row(7).substr(27, 22),
            "\xDA" + std::string(20, '\xC4') + "\xBF");
  EXPECT_TRUE(CursorVisible());
}

}  // namespace
