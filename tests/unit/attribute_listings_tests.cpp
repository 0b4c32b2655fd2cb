// Search mode: the prompt, the nine command lines, and its failures.
#include <sstream>

#include "sim_fixture.h"

namespace {

// Drives whole simulated runs of the search mode and compares what they leave behind: the child
// commands started, the screen, the redirected output, the exit code and the break state. A test
// queues all its keystrokes and sets up the machine first, because the run then goes from start to
// end in one call. Tests that need the state in the middle of a run replace the machine's
// interpreter callback, which is called for each child command.
const std::string kPrompt =
    "Enter full directory name to search (i.e. C:\\MYDOCS\\WORK): ";

// Typed text, then a key for each of the five key waits.
void TypeDirectoryAndKeys(platform_sim::Machine& machine,
                          const std::string& typed) {
  machine.Type(typed + "\r");
  machine.Type("12345");
}

// The typed text is appended raw, so an empty entry still leaves the blank after the switches:
// "DIR/A:H/P ".
std::vector<std::string> ExpectedCommandLines(const std::string& typed) {
  return {"PAUSE > NUL",        "DIR/A:H/P " + typed, "PAUSE > NUL",
          "DIR/A:S/P " + typed, "PAUSE > NUL",        "DIR/A:R/P " + typed,
          "PAUSE > NUL",        "DIR/A/P " + typed,   "PAUSE > NUL"};
}

class ListingsTest : public SimTest {
 protected:
  // Keeps the screen as it is just before the final clear.
  void StopBeforeTheClear() {
    machine().interpreter = [this](const platform_sim::ChildRun& run,
                                   platform_sim::Machine& m) {
      auto result = platform_sim::PlayInterpreter(run, m);
      if (machine().children.size() == 9) screenBeforeClear_ = m.Text();
      return result;
    };
  }
  std::string screenBeforeClear_;
};

TEST_F(ListingsTest, RunsTheNineCommandsAndEndsOnAClearScreen) {
  machine().screen.cursor = {4, 0};
  StopBeforeTheClear();
  TypeDirectoryAndKeys(machine(), "C:\\MYDOCS\\WORK");
  EXPECT_EQ(RunKestrova(" /S"), 0);
  EXPECT_EQ(CommandLines(), ExpectedCommandLines("C:\\MYDOCS\\WORK"));
  for (const platform_sim::ChildRun& run : machine().children) {
    EXPECT_EQ(run.program, "\\COMMAND.COM");
  }
  std::istringstream rows(screenBeforeClear_);
  std::vector<std::string> lines;
  for (std::string row; std::getline(rows, row);) {
    lines.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  const std::vector<std::string> expected = {
      kPrompt + "C:\\MYDOCS\\WORK",
      "Press a key for hidden file list...",
      "listed DIR/A:H/P C:\\MYDOCS\\WORK",
      "Press a key for system file list...",
      "listed DIR/A:S/P C:\\MYDOCS\\WORK",
      "Press a key for read-only file list...",
      "listed DIR/A:R/P C:\\MYDOCS\\WORK",
      "Press a key for ALL files list...",
      "listed DIR/A/P C:\\MYDOCS\\WORK",
      "Press a key to continue...",
  };
  ASSERT_GE(lines.size(), 15u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 14),
            expected);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(machine().Row(row), std::string(80, ' '));
  EXPECT_TRUE(CursorVisible());
}

// The name becomes the test's suffix, so it must be unique and hold only letters and digits.
struct TypedCase {
  const char* name;
  std::string typed;
};

class TypedTextTest : public ListingsTest,
                      public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedTextTest, ReachesTheInterpreterByteForByte) {
  TypeDirectoryAndKeys(machine(), GetParam().typed);
  EXPECT_EQ(RunKestrova(" /S"), 0);
  EXPECT_EQ(CommandLines(), ExpectedCommandLines(GetParam().typed));
}

// 114 characters is the longest entry accepted: "/C DIR/A:H/P " takes 13, which makes a tail of
// 127. One more is refused in the next test.
INSTANTIATE_TEST_SUITE_P(
    Typed, TypedTextTest,
    ::testing::Values(TypedCase{"Nothing", ""},
                      TypedCase{"LeadingAndTrailingBlanks", "  C:\\X  "},
                      TypedCase{"LowerCase", "c:\\mydocs\\work"},
                      TypedCase{"CommasAndQuotes", "a,b \"c d\" /W"},
                      TypedCase{"CodePageLetters", "C:\\\x84\x94\x81"},
                      TypedCase{"Longest", std::string(114, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the interpreter is cmd.exe, the folder goes in quotation marks, so
// that & | < > ^ ( ) are part of it, with "" after each % so that no
// %name% between two of them is expanded; the blanks around it and typed
// quotation marks, which no Windows name holds, are left out.
TEST_F(ListingsTest, TheFolderIsQuotedForCmd) {
  const struct {
    std::string typed;
    std::string argument;
  } kCases[] = {
      {"", ""},
      {"   ", ""},
      {"C:\\R&D", "\"C:\\R&D\""},
      {"  C:\\My Docs\\work ", "\"C:\\My Docs\\work\""},
      {"\"C:\\My Docs\"", "\"C:\\My Docs\""},
      {"C:\\a|b<c>d^e(f)", "\"C:\\a|b<c>d^e(f)\""},
      {"C:\\%windir%", "\"C:\\%\"\"windir%\"\"\""},
      {"\"", ""},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.typed);
    NewMachine(80, 25);
    // As cmd.exe: any text is data in quotation marks.
    machine().interpreterLine = {8191, "", platform::ArgumentQuoting::kCmd};
    TypeDirectoryAndKeys(machine(), row.typed);
    EXPECT_EQ(RunKestrova(" /S"), 0);
    EXPECT_EQ(CommandLines(), ExpectedCommandLines(row.argument));
  }
}

// The longest prefix and the directory must fit the interpreter's command
// line: 10 + 114 on DOS. A longer line is refused at the prompt, which
// asks again, before anything runs.
TEST_F(ListingsTest, RefusesADirectoryTooLongForTheCommandLineAtThePrompt) {
  struct Case {
    size_t limit;  // the interpreter's command line
    size_t typed;
    bool refused;
  };
  const Case cases[] = {{124, 114, false},
                        {124, 115, true},
                        {124, 255, true},
                        {30, 20, false},
                        {30, 21, true}};
  for (const Case& each : cases) {
    platform_sim::Machine& m = NewMachine(80, 25);
    m.interpreterLine.commandLineLimit = each.limit;
    m.standardOutputIsConsole = false;
    m.Type(std::string(each.typed, 'x') + "\r");
    if (each.refused) m.Type("C:\\\r");
    m.Type("12345");
    EXPECT_EQ(RunKestrova(" /S"), 0) << each.typed;
    std::string directory =
        each.refused ? "C:\\" : std::string(each.typed, 'x');
    EXPECT_EQ(CommandLines(), ExpectedCommandLines(directory)) << each.typed;
    std::string refusal = kPrompt + std::string(each.typed, 'x') +
                          "\r\nToo long for the command line: at most " +
                          std::to_string(each.limit - 10) + " characters\r\n" +
                          kPrompt + "C:\\\r\n";
    EXPECT_EQ(m.standardOutput.substr(0, refusal.size()) == refusal,
              each.refused)
        << m.standardOutput;
  }
}

TEST_F(ListingsTest, TheRefusalStandsOnTheScreenAndThePromptFollows) {
  StopBeforeTheClear();
  TypeDirectoryAndKeys(machine(), std::string(115, 'x') + "\rA:");
  EXPECT_EQ(RunKestrova(" /S"), 0);
  EXPECT_EQ(CommandLines(), ExpectedCommandLines("A:"));
  // The prompt and 115 characters fill 174 cells: rows 1 to 3.
  std::string rows = kPrompt + std::string(115, 'x');
  rows.resize(240, ' ');
  std::string message = "Too long for the command line: at most 114 characters";
  message.resize(80, ' ');
  std::string again = kPrompt + "A:";
  again.resize(80, ' ');
  EXPECT_EQ(screenBeforeClear_.substr(0, 243 + 162),
            rows.substr(0, 80) + "\n" + rows.substr(80, 80) + "\n" +
                rows.substr(160) + "\n" + message + "\n" + again + "\n");
}

// COMMAND.COM has no quoting: the redirections and the pipe are refused
// with the bell as they are typed; where the interpreter takes any text
// as data, they are part of the line.
TEST_F(ListingsTest, RefusesTheInterpretersSyntaxCharactersWithTheBell) {
  struct Case {
    const char* syntax;
    std::string typed;
    std::string directory;
    unsigned bells;
  };
  const Case cases[] = {
      {"<>|", "C:\\A>B|C<D", "C:\\ABCD", 3},
      {"<>|", "C:\\R&D (1) ^%", "C:\\R&D (1) ^%", 0},
      {"", "C:\\A>B|C<D", "C:\\A>B|C<D", 0},
  };
  for (const Case& each : cases) {
    platform_sim::Machine& m = NewMachine(80, 25);
    m.interpreterLine.syntaxCharacters = each.syntax;
    TypeDirectoryAndKeys(m, each.typed);
    EXPECT_EQ(RunKestrova(" /S"), 0) << each.typed;
    EXPECT_EQ(CommandLines(), ExpectedCommandLines(each.directory));
    EXPECT_EQ(m.bells, each.bells) << each.typed;
  }
}

TEST_F(ListingsTest, UsesTheInterpreterThatComspecNames) {
  machine().environment["COMSPEC"] = "C:\\KCOMMAND.COM";
  TypeDirectoryAndKeys(machine(), "A:");
  EXPECT_EQ(RunKestrova("/S"), 0);
  ASSERT_EQ(machine().children.size(), 9u);
  // Index 1 is the first DIR, after the opening PAUSE.
  EXPECT_EQ(machine().children[1].program, "C:\\KCOMMAND.COM");
}

// The report is compared as a prefix, so a text can stop just before an address that varies.
struct StartFailureCase {
  platform::ProgramResult result;
  const char* report;
};

class InterpreterFailureTest
    : public ListingsTest,
      public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(InterpreterFailureTest, EndsAtTheFirstKeyWait) {
  machine().standardOutputIsConsole = false;
  platform::ProgramResult result = GetParam().result;
  machine().interpreter = [result](const platform_sim::ChildRun&,
                                   platform_sim::Machine&) { return result; };
  TypeDirectoryAndKeys(machine(), "C:\\");
  EXPECT_EQ(RunKestrova(" /S"), 1);
  EXPECT_EQ(machine().children.size(), 1u);
  const std::string& out = machine().standardOutput;
  std::string afterAnnouncement =
      out.substr(out.find("Press a key for hidden file list...\r\n") + 37);
  EXPECT_EQ(afterAnnouncement.substr(0, std::string(GetParam().report).size()),
            GetParam().report);
  EXPECT_EQ(out.find("Hit any key"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, InterpreterFailureTest,
    ::testing::Values(
        StartFailureCase{
            platform::ProgramResult::kCannotStart,
            "\r\nIllegal function call in module KESTROVA at address "},
        StartFailureCase{platform::ProgramResult::kOutOfMemory,
                         "\r\nOut of memory in module KESTROVA at address "},
        StartFailureCase{platform::ProgramResult::kArenaDamaged,
                         "\r\nDOS memory-arena error\r\n"},
        StartFailureCase{platform::ProgramResult::kHeapDamaged,
                         "\r\nFar heap corrupt\r\n"}));

TEST_F(ListingsTest, GivesBackTheBreakSettingAndHandlersWhileACommandRuns) {
  // Starting with checking on makes a run that leaves it off visible, both during the children and
  // after the end.
  machine().breakChecking = true;
  TypeDirectoryAndKeys(machine(), "C:");
  EXPECT_EQ(RunKestrova(" /S"), 0);
  EXPECT_EQ(machine().breakCheckingDuringChildren, std::vector<bool>(9, true));
  EXPECT_EQ(machine().ownHandlersDuringChildren, std::vector<bool>(9, false));
  EXPECT_TRUE(machine().breakChecking);
  EXPECT_FALSE(machine().ownHandlersInstalled);
}

TEST_F(ListingsTest, ContinuesInTheTextViewAfterAListingThatEndsOnTheLastRow) {
  std::string announcementRow, cursorRow, lastRow;
  machine().interpreter = [&](const platform_sim::ChildRun& run,
                              platform_sim::Machine& m) {
    if (m.children.size() == 3) {
      announcementRow = m.Row(23);
      cursorRow = m.Row(24);
      lastRow = m.Row(25);
    }
    if (run.tail != "/C DIR/A:H/P C:")
      return platform_sim::PlayInterpreter(run, m);
    m.screen.Write({24, 0}, reinterpret_cast<const uint8_t*>("status"), 6,
                   0x07);
    m.screen.cursor = {24, 6};
    return platform::ProgramResult::kEnded;
  };
  TypeDirectoryAndKeys(machine(), "C:");
  EXPECT_EQ(RunKestrova(" /S"), 0);
  // The announcement went on the last row of the text view, which its new
  // line scrolled up; the last row lies outside the view and keeps what the
  // command left there.
  EXPECT_EQ(announcementRow.substr(0, 36),
            "Press a key for system file list... ");
  EXPECT_EQ(cursorRow, std::string(80, ' '));
  EXPECT_EQ(lastRow.substr(0, 7), "status ");
}

}  // namespace
