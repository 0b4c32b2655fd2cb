// The screen services: the wrap rule, the text view, ranges and colours.
#include "services/console.h"
#include "sim_fixture.h"

namespace {

using services::kAbsent;

// Lets a test call single services without the program around them. The simulated machine outlives
// the run, so the screen can be checked both from inside the calls and afterwards. The result is
// the exit code: 0 when EndProgram is reached, 1 after a run-time error.
class ScreenTest : public SimTest {
 protected:
  // Runs service calls between the start and the end of the services.
  int RunServices(const std::function<void()>& calls) {
    return platform_sim::Run([&calls] {
      services::StartServices();
      calls();
      services::EndProgram();
    });
  }
};

struct WrapCase {
  int column;    // where the cursor stands, from 1
  int length;    // of the text printed
  int startRow;  // where the text begins, from 1
  int startColumn;
  int endRow;  // where the cursor is afterwards
  int endColumn;
};

class WrapTest : public ScreenTest,
                 public ::testing::WithParamInterface<WrapCase> {};

// Text longer than the rest of the row starts on the next one, unless the cursor is already in
// column 1. From column 72 only 9 cells are left, so 10 characters go to row 6 and the cursor ends
// in column 11. From column 41, 100 characters also move down first, fill row 6 and put 20 into
// row 7, which leaves the cursor in column 21.
TEST_P(WrapTest, PrintTextStartsOnTheNextRowWhenTheRestOfTheRowIsTooShort) {
  const WrapCase& c = GetParam();
  std::string text(size_t(c.length), 'x');
  // The last character is set before the first, so that a text of length 1 is "a", the letter
  // looked for at the end of the test.
  text.back() = 'z';
  text.front() = 'a';
  EXPECT_EQ(RunServices([&] {
              services::Locate(5, c.column);
              services::PrintText(services::TextView(
                  reinterpret_cast<const uint8_t*>(text.data()), text.size()));
              // Read inside the run, before the end of the program can move the cursor. The cases
              // count from 1, the cursor from 0.
              EXPECT_EQ(machine().screen.cursor.row, c.endRow - 1);
              EXPECT_EQ(machine().screen.cursor.column, c.endColumn - 1);
            }),
            0);
  EXPECT_EQ(machine().Row(c.startRow)[size_t(c.startColumn - 1)], 'a');
}

// Column and length together form the test name, so no two cases may share both.
INSTANTIATE_TEST_SUITE_P(
    Columns, WrapTest,
    ::testing::Values(WrapCase{1, 10, 5, 1, 5, 11},   // fits
                      WrapCase{71, 10, 5, 71, 6, 1},  // ends at column 80
                      WrapCase{72, 10, 6, 1, 6, 11},  // one too long
                      WrapCase{80, 1, 5, 80, 6, 1},   // the last cell
                      WrapCase{80, 2, 6, 1, 6, 3},    // two at column 80
                      WrapCase{1, 80, 5, 1, 6, 1},    // a whole row
                      WrapCase{1, 81, 5, 1, 6, 2},    // over a row at column 1
                      WrapCase{41, 100, 6, 1, 7, 21}),  // longer than a row
    [](const auto& info) {
      return "Column" + std::to_string(info.param.column) + "Length" +
             std::to_string(info.param.length);
    });

// After 80 characters the cursor already stands in column 1 of row 5, and the line end must not
// add another row. PrintLine("") also begins in column 1 but does have to move down, so the column
// alone cannot decide.
TEST_F(ScreenTest, PrintLineOfAFullRowEndsOnTheNextRowNotTheOneAfter) {
  RunServices([] {
    services::Locate(3, 1);
    services::PrintLine("");
    services::PrintLine(
        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
        "xxxxxxxxxx");
    services::PrintLine("next");
  });
  EXPECT_EQ(machine().Row(3), std::string(80, ' '));  // the empty line
  EXPECT_EQ(machine().Row(4), std::string(80, 'x'));
  EXPECT_EQ(machine().Row(5).substr(0, 5), "next ");
}

// The text view is rows 1 to 24. Printing twice from row 24 scrolls it twice: the first line ends
// in row 22, the second in row 23, and row 24 is left blank. Row 25 keeps both its text and its
// attribute.
TEST_F(ScreenTest, NewLineScrollsOnlyTheTextView) {
  // Written straight to the screen, past the services, with positions from 0: row 24 here is row
  // 25 for Locate and Row().
  machine().screen.Write({24, 0}, reinterpret_cast<const uint8_t*>("last"), 4,
                         0x4F);
  machine().screen.Write({0, 0}, reinterpret_cast<const uint8_t*>("top"), 3,
                         0x07);
  RunServices([] {
    // Foreground 14 on background 1 makes attribute 1Eh, expected below in the row that the scroll
    // brings in.
    services::SetColor(14, 1, kAbsent);
    services::Locate(24, 1);
    services::PrintLine("bottom of the view");
    services::PrintLine("again");
  });
  EXPECT_EQ(machine().Row(22).substr(0, 18), "bottom of the view");
  EXPECT_EQ(machine().Row(23).substr(0, 5), "again");
  EXPECT_EQ(machine().Row(24), std::string(80, ' '));
  EXPECT_EQ(AttributeAt(24, 1), 0x1E);  // filled in the current colours
  EXPECT_EQ(machine().Row(25).substr(0, 4), "last");
  EXPECT_EQ(AttributeAt(25, 1), 0x4F);
  EXPECT_EQ(machine().Row(1).substr(0, 3), "   ");  // scrolled away
}

// Row 25 can be printed on after an explicit Locate, but the line end leads back to row 24 of the
// text view. The text in row 25 stays, as nothing scrolls it.
TEST_F(ScreenTest, PrintingOnTheLastRowContinuesInTheTextView) {
  RunServices([] {
    services::Locate(25, 1);
    services::PrintLine("on the last row");
    services::PrintText("then");
  });
  EXPECT_EQ(machine().Row(25).substr(0, 15), "on the last row");
  EXPECT_EQ(machine().Row(24).substr(0, 5), "then ");
}

// One call and whether it is legal. The call is stored as a function, so that it runs only once
// the services are started.
struct RangeCase {
  const char* name;
  std::function<void()> call;
  bool legal;
};

class RangeTest : public ScreenTest,
                  public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTest, OutOfRangeIsIllegalFunctionCall) {
  // Sent to standard output, the report can be compared as plain text, and no key is waited for
  // after the error.
  machine().standardOutputIsConsole = false;
  int code = RunServices(GetParam().call);
  EXPECT_EQ(code, GetParam().legal ? 0 : 1);
  // Position 0 means that the report is the first thing written; npos means that there is none.
  // Comparing positions covers both outcomes in one check.
  EXPECT_EQ(machine().standardOutput.find(
                "\r\nIllegal function call in module KESTROVA"),
            GetParam().legal ? std::string::npos : 0u)
      << machine().standardOutput;
}

// The legal cases sit on the limits: row 25, column 80, foreground 31, background and border 15.
// The illegal ones lie just outside. The value -1 is an error like any other and must not be taken
// for kAbsent, which leaves a setting unchanged.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeTest,
    ::testing::Values(
        RangeCase{"Row1Column1", [] { services::Locate(1, 1); }, true},
        RangeCase{"LastRowLastColumn", [] { services::Locate(25, 80); }, true},
        RangeCase{"Row0", [] { services::Locate(0, 1); }, false},
        RangeCase{"Row26", [] { services::Locate(26, kAbsent); }, false},
        RangeCase{"Column81", [] { services::Locate(kAbsent, 81); }, false},
        RangeCase{"Column0", [] { services::Locate(1, 0); }, false},
        RangeCase{"Foreground31", [] { services::SetColor(31, 15, 15); }, true},
        RangeCase{"Foreground32",
                  [] { services::SetColor(32, kAbsent, kAbsent); }, false},
        RangeCase{"Background16",
                  [] { services::SetColor(kAbsent, 16, kAbsent); }, false},
        RangeCase{"Border16", [] { services::SetColor(kAbsent, kAbsent, 16); },
                  false},
        RangeCase{"NegativeForeground", [] { services::SetColor(-1, 0, 0); },
                  false},
        RangeCase{"JoinAtTheLimit",
                  [] {
                    // 32000 and 767 bytes join to 32767, the longest text allowed.
                    std::string left(32000, 'a'), right(767, 'b');
                    (void)services::JoinText(
                        {reinterpret_cast<const uint8_t*>(left.data()),
                         left.size()},
                        {reinterpret_cast<const uint8_t*>(right.data()),
                         right.size()});
                  },
                  true},
        RangeCase{"JoinOverTheLimit",
                  [] {
                    // One byte more than above, 32768 in all, has to be refused.
                    std::string left(32000, 'a'), right(768, 'b');
                    (void)services::JoinText(
                        {reinterpret_cast<const uint8_t*>(left.data()),
                         left.size()},
                        {reinterpret_cast<const uint8_t*>(right.data()),
                         right.size()});
                  },
                  false},
        RangeCase{"CommandOf124",
                  [] {
                    // 124 bytes is the longest command accepted; the next case adds one.
                    std::string line(124, 'x');
                    services::RunCommand(
                        {reinterpret_cast<const uint8_t*>(line.data()),
                         line.size()});
                  },
                  true},
        RangeCase{"CommandOf125",
                  [] {
                    std::string line(125, 'x');
                    services::RunCommand(
                        {reinterpret_cast<const uint8_t*>(line.data()),
                         line.size()});
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The attribute is the low four bits of the foreground, the low three of the background shifted up
// by four, and 80h for a foreground of 16 or more. So 31 on 7 gives 0Fh + 70h + 80h = FFh, and
// background 15 counts as 7, which makes 4 on 15 into 74h.
TEST_F(ScreenTest, ColoursMakeTheAttributeAndRepaintNothing) {
  struct {
    int foreground, background;
    uint8_t attribute;
  } cases[] = {
      {7, 0, 0x07}, {15, 1, 0x1F}, {16, 0, 0x80}, {31, 7, 0xFF}, {4, 15, 0x74}};
  RunServices([&] {
    // Printed before any colour is set; its first cell must still be 07h after all the colour
    // changes.
    services::PrintText("before");
    for (auto each : cases) {
      services::SetColor(each.foreground, each.background, 3);
      // Back to the same cell each time, so every check reads the "x" just printed.
      services::Locate(10, 1);
      services::PrintText("x");
      EXPECT_EQ(AttributeAt(10, 1), each.attribute)
          << each.foreground << "/" << each.background;
    }
  });
  EXPECT_EQ(AttributeAt(1, 1), 0x07);
  EXPECT_EQ(machine().screen.border, 3);
}

// Only the background is given, so the foreground stays 7 and the attribute becomes 47h. The check
// of row 25 shows that clearing reaches beyond the text view.
TEST_F(ScreenTest, ClearScreenFillsInTheCurrentColours) {
  RunServices([] {
    services::SetColor(kAbsent, 4, kAbsent);
    services::ClearScreen();
  });
  EXPECT_EQ(AttributeAt(1, 1), 0x47);
  EXPECT_EQ(AttributeAt(25, 80), 0x47);
}

TEST_F(ScreenTest, TheFirstScreenOperationTakesTheScreenOver) {
  // On the last row the text view scrolls one row first.
  machine().screen.cursor = {24, 0};
  // In row 24, counted from 1. The scroll lifts it to row 23 and frees row 24 for "here".
  machine().screen.Write(
      {23, 0}, reinterpret_cast<const uint8_t*>("C>kestrova"), 10, 0x07);
  RunServices([] { services::PrintText("here"); });
  EXPECT_EQ(machine().Row(23).substr(0, 10), "C>kestrova");
  EXPECT_EQ(machine().Row(24).substr(0, 5), "here ");
  // A screen already in a text mode is used as it stands: a mode set would have blanked the
  // command line above.
  EXPECT_EQ(machine().screen.modeSets, 0);

  // A graphics mode gives way to the colour text mode.
  NewMachine(80, 25, 0x12);
  RunServices([] { services::PrintText("here"); });
  EXPECT_EQ(machine().screen.mode(), 0x12);  // put back at the end
  // One set to enter the text mode and one at the end to return to 12h.
  EXPECT_EQ(machine().screen.modeSets, 2);
}

TEST_F(ScreenTest, CursorIsHiddenWhileWritingAndShownAtTheEnd) {
  machine().screen.cursorShape = 0x0B0C;
  RunServices([this] {
    services::PrintText("x");
    // Hiding adds 20h to the high byte and keeps the cursor's lines, 0Bh and 0Ch. This has to be
    // read during the run, because the end of the program puts the old shape back.
    EXPECT_EQ(machine().screen.cursorShape, 0x2B0C);
  });
  EXPECT_EQ(machine().screen.cursorShape, 0x0B0C);
}

}  // namespace
