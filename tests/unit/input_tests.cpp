// PollKey, the line editor, and the ways out of InputLine.
#include "services/console.h"
#include "services/line_editor.h"
#include "sim_fixture.h"

namespace {

using platform::Keystroke;

// A Keystroke holds the scan code in its high byte and the character in its low byte. A low byte
// of 00h or E0h beside a nonzero scan code marks a key without a character, so kLeft and kGreyLeft
// share scan code 4Bh and must act alike, while 0x00E0, with no scan code, is the character E0h.
constexpr Keystroke kLeft = 0x4B00, kRight = 0x4D00, kHome = 0x4700,
                    kEnd = 0x4F00, kDelete = 0x5300, kBackspace = 0x0E08,
                    kEscape = 0x011B, kGreyLeft = 0x4BE0;

// One editing session: typedFirst goes in as characters, then the raw keys, then typedAfter, and
// line is what the editor must hold. Text typed after a cursor key shows where the cursor stood:
// "ac", Left, "b" gives "abc", and would give "acb" if Left were ignored.
struct EditCase {
  const char* name;
  std::string typedFirst;
  std::vector<Keystroke> keys;
  std::string typedAfter;
  std::string line;
};

std::string Edit(const EditCase& c) {
  services::LineEditor editor;
  auto feed = [&editor](const std::string& text) {
    // The outcome is dropped here and below because no case feeds Enter or a break key; those are
    // tested on their own further down.
    for (char each : text) (void)editor.Feed(platform_sim::KeystrokeFor(each));
  };
  feed(c.typedFirst);
  for (Keystroke key : c.keys) (void)editor.Feed(key);
  feed(c.typedAfter);
  // The string is built from pointer and length, so the check needs no terminating NUL and would
  // also show a stray 00h byte in the line.
  return std::string(reinterpret_cast<const char*>(editor.bytes()),
                     editor.length());
}

class LineEditorTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditorTest, EditsLikeADosLine) {
  EXPECT_EQ(Edit(GetParam()), GetParam().line);
}

// The editor holds at most 255 bytes and refuses further ones without disturbing the line. With
// 255 bytes typed, "yz" changes nothing; after one Backspace 254 are left, so "y" fits as the
// 255th and "z" is refused.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditorTest,
    ::testing::Values(
        EditCase{"Plain", "C:\\WORK", {}, "", "C:\\WORK"},
        EditCase{"Backspace", "abc", {kBackspace}, "d", "abd"},
        EditCase{"BackspaceAtStart", "ab", {kHome, kBackspace}, "", "ab"},
        EditCase{"InsertInTheMiddle", "ac", {kLeft}, "b", "abc"},
        EditCase{"GreyArrow", "ac", {kGreyLeft}, "b", "abc"},
        EditCase{"HomeThenType", "bc", {kHome}, "a", "abc"},
        EditCase{"EndAfterHome", "ab", {kHome, kEnd}, "c", "abc"},
        EditCase{"DeleteUnderCursor", "abc", {kHome, kDelete}, "", "bc"},
        EditCase{"DeleteAtEnd", "abc", {kDelete}, "", "abc"},
        EditCase{"RightStopsAtEnd", "ab", {kRight, kRight}, "c", "abc"},
        EditCase{"EscapeClears", "abc", {kEscape}, "x", "x"},
        EditCase{"ControlCharactersIgnored", "a", {0x0F09, 0x1A1A}, "b", "ab"},
        EditCase{"FunctionKeysIgnored", "a", {0x3B00, 0x8D00}, "b", "ab"},
        EditCase{"CodePageBytes", "", {0x0084, 0x00E0}, "", "\x84\xE0"},
        EditCase{"RefusedPast255",
                 std::string(255, 'x'),
                 {},
                 "yz",
                 std::string(255, 'x')},
        EditCase{"RoomAgainAfterBackspace",
                 std::string(255, 'x'),
                 {kBackspace},
                 "yz",
                 std::string(254, 'x') + "y"}),
    [](const auto& info) { return std::string(info.param.name); });

// The low byte decides for Enter: main and keypad Enter have different scan codes, 1Ch and E0h,
// but both carry 0Dh.
TEST(LineEditorOutcomeTest, EnterEndsAnywhereAndBreakKeysBreak) {
  struct {
    Keystroke key;
    services::LineEditor::Outcome outcome;
  } cases[] = {
      {0x1C0D, services::LineEditor::Outcome::kEntered},
      {0xE00D, services::LineEditor::Outcome::kEntered},  // keypad Enter
      {0x2E03, services::LineEditor::Outcome::kBroken},   // Ctrl-C
      {0x0000, services::LineEditor::Outcome::kBroken},   // Ctrl-Break
      {0x1E61, services::LineEditor::Outcome::kEditing},
  };
  for (auto each : cases) {
    // A new editor for each key, since an earlier key may have ended the line. Home puts the
    // cursor before the "a", so Enter has to work away from the end of the text too.
    services::LineEditor editor;
    (void)editor.Feed(platform_sim::KeystrokeFor('a'));
    (void)editor.Feed(kHome);
    EXPECT_EQ(editor.Feed(each.key), each.outcome) << std::hex << each.key;
  }
}

class InputLineTest : public SimTest {};

// The prompt is 59 characters long. The expected rows and cursor columns below are counted from
// that, so a change of its text moves them all.
const std::string kPrompt =
    "Enter full directory name to search (i.e. C:\\MYDOCS\\WORK): ";

// 59 characters of prompt and 35 typed ones make 94, so the echo runs 14 cells into a second row.
// Home then leaves the cursor at the first "a", and Enter must still hand over all 35 characters.
TEST_F(InputLineTest, EchoesAfterThePromptAcrossRowsAndEndsBelowTheLine) {
  machine().Type(std::string(25, 'a') + std::string(10, 'b'));
  machine().Press(kHome);
  // The return ends the line; the digits after it feed the key waits that follow.
  machine().Type("\r12345");
  EXPECT_EQ(RunKestrova(" /S"), 0);
  ASSERT_GE(machine().children.size(), 2u);
  EXPECT_EQ(machine().children[1].tail,
            "/C DIR/A:H/P " + std::string(25, 'a') + std::string(10, 'b'));
}

// With only "ab" to read, the run stops in KeyboardStarved in the middle of the input, which lets
// the test look at the screen while the line is still open. The flag starts as false, so a run
// that ends without the exception fails.
TEST_F(InputLineTest, ShowsTheCursorWhileTyping) {
  bool visibleWhileTyping = false;
  machine().Type("ab");
  machine().interpreter = nullptr;
  try {
    RunKestrova(" /S");
  } catch (const platform_sim::KeyboardStarved&) {
    visibleWhileTyping = CursorVisible();
  }
  EXPECT_TRUE(visibleWhileTyping);
  EXPECT_EQ(machine().Row(1), kPrompt + "ab" + std::string(80 - 61, ' '));
  // The cursor counts from 0 while Row() counts from 1: 59 cells of prompt and 2 of text put it in
  // column 61, just behind the "b".
  EXPECT_EQ(machine().screen.cursor.column, 61);
}

TEST_F(InputLineTest, BreakPrintsBreakAfterTheTypedTextAndEndsAfterAKey) {
  for (Keystroke breakKey : {Keystroke(0x2E03), Keystroke(0x0000)}) {
    NewMachine(80, 25);
    machine().Type("C:\\DOC");
    // Home moves the cursor back to the "C", so "*Break*" would overwrite the text if it were
    // printed at the cursor instead of after the line.
    machine().Press(kHome);
    machine().Press(breakKey);
    machine().Type("q");                    // type-ahead, discarded
    machine().keysLater.push_back(0x1E61);  // pressed at "Hit any key"
    EXPECT_EQ(RunKestrova(" /S"), 1);
    EXPECT_EQ(machine().Row(1),
              kPrompt + "C:\\DOC*Break*" + std::string(80 - 72, ' '));
    EXPECT_EQ(machine().Row(2),
              "Hit any key to return to system" + std::string(49, ' '));
    EXPECT_EQ(machine().screen.cursor.row, 2);
    // An empty keysLater proves that the program did wait for a fresh key and did not accept the
    // "q" typed ahead.
    EXPECT_TRUE(machine().keysLater.empty());
    EXPECT_TRUE(machine().children.empty());
    EXPECT_TRUE(CursorVisible());
  }
}

TEST_F(InputLineTest,
       RedirectedInputEndingBeforeACarriageReturnIsPastEndOfFile) {
  machine().standardInputIsConsole = false;
  machine().standardInput = "C:\\DOCS";
  EXPECT_EQ(RunKestrova(" /S"), 1);
  // The message up to the colon is 58 characters long. The rest of the row is compared with
  // itself, which leaves the reported offset open.
  EXPECT_EQ(machine().Row(2),
            "Input past end of file in module KESTROVA at address 0ABC:" +
                machine().Row(2).substr(58));
  EXPECT_EQ(machine().Text().find("Hit any key"), std::string::npos);
  EXPECT_TRUE(machine().children.empty());
}

// The three inputs end the line with CR LF, LF alone and CR alone. The directory passed on must be
// the same each time, with neither byte left in it.
TEST_F(InputLineTest, RedirectedInputLinesEndInCrLfOrLf) {
  for (std::string input :
       {"C:\\DOCS\r\n12345", "C:\\DOCS\n12345", "C:\\DOCS\r12345"}) {
    NewMachine(80, 25);
    machine().standardInputIsConsole = false;
    machine().standardInput = input;
    machine().Type(
        "12345");  // the interpreter's key waits read the keyboard here
    EXPECT_EQ(RunKestrova(" /S"), 0);
    ASSERT_EQ(machine().children.size(), 9u);
    EXPECT_EQ(machine().children[1].tail, "/C DIR/A:H/P C:\\DOCS");
  }
}

struct PollCase {
  Keystroke key;
  std::string text;
};

// A key with a character gives that one byte. One without gives 00h and its scan code, so 0x3B00
// becomes 00h 3Bh, the latter being ";". The expected strings with a 00h need an explicit length,
// or they would end at it.
TEST_F(SimTest, PollKeyGivesOneByteOrZeroAndTheScanCode) {
  const PollCase cases[] = {{0x1E61, "a"},
                            {0x2E03, "\x03"},
                            {0x1C0D, "\r"},
                            {0x3B00, std::string("\0;", 2)},
                            {0x48E0, std::string("\0H", 2)},
                            {0x00E0, "\xE0"},
                            {0x8600, std::string("\0\x86", 2)}};
  for (const PollCase& each : cases) {
    platform_sim::Reset().Press(each.key);
    std::string got;
    platform_sim::Run([&got] {
      services::StartServices();
      services::Text key = services::PollKey();
      // Copied out before the program ends, because the comparison comes after the run.
      got.assign(reinterpret_cast<const char*>(key.bytes()), key.length());
      services::EndProgram();
    });
    EXPECT_EQ(got, each.text) << std::hex << each.key;
  }
}

// A single PollKey call has to pass over all three keystrokes: it returns an empty text and leaves
// the keyboard empty. 0x8D00 is dropped here although 0x8600 gets through in the test above.
TEST_F(SimTest, PollKeyNeverWaitsAndDropsBreakAndEnhancedOnlyKeys) {
  machine().Press(0x0000);
  machine().Press(0x8D00);
  machine().Press(0x91E0);
  // Starts at a value PollKey cannot give, so that a call never reached is not mistaken for an
  // empty result.
  size_t length = 99;
  platform_sim::Run([&length] {
    services::StartServices();
    length = services::PollKey().length();
    services::EndProgram();
  });
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(machine().keyboard.size(), 0u);
}

}  // namespace
