// Search mode: the prompt, the nine command lines, and its failures.
#include <sstream>

#include "sim_fixture.h"

namespace {

const std::string kPrompt =
    "Enter full directory name to search (i.e. C:\\MYDOCS\\WORK): ";

// Typed text, then a key for each of the five key waits.
void TypeDirectoryAndKeys(platform_sim::Machine& machine,
                          const std::string& typed) {
  machine.Type(typed + "\r");
  machine.Type("12345");
}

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
    machine().interpreterQuoting = platform::ArgumentQuoting::kCmd;
    TypeDirectoryAndKeys(machine(), row.typed);
    EXPECT_EQ(RunKestrova(" /S"), 0);
    EXPECT_EQ(CommandLines(), ExpectedCommandLines(row.argument));
  }
}

TEST_F(ListingsTest, RefusesADirectoryOf115CharactersAfterTheFirstKeyWait) {
  TypeDirectoryAndKeys(machine(), std::string(115, 'x'));
  machine().standardOutputIsConsole = false;  // the report goes to the output
  EXPECT_EQ(RunKestrova(" /S"), 1);
  EXPECT_EQ(CommandLines(), std::vector<std::string>{"PAUSE > NUL"});
  const std::string& out = machine().standardOutput;
  EXPECT_EQ(out.substr(0, kPrompt.size()), kPrompt);
  EXPECT_NE(
      out.find("Press a key for hidden file list...\r\n"
               "\r\nIllegal function call in module KESTROVA at address 0ABC:"),
      std::string::npos)
      << out;
}

TEST_F(ListingsTest, UsesTheInterpreterThatComspecNames) {
  machine().environment["COMSPEC"] = "C:\\KCOMMAND.COM";
  TypeDirectoryAndKeys(machine(), "A:");
  EXPECT_EQ(RunKestrova("/S"), 0);
  ASSERT_EQ(machine().children.size(), 9u);
  EXPECT_EQ(machine().children[1].program, "C:\\KCOMMAND.COM");
}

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
