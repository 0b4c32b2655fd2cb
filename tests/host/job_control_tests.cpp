// Suspend and resume: Ctrl-Z or SIGTSTP gives the terminal back and stops
// kestrova with the command it runs; SIGCONT takes the terminal again,
// repaints it, and the run goes on where it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "host_helpers.h"
#include "pty_terminal.h"

namespace host_test {
namespace {

constexpr const char* kShellText = "shell text while stopped";

enum class Suspend { kTyped, kSignal };

struct SuspendCase {
  const char* name;
  std::vector<std::string> arguments;
  bool typesDirectory;     // types the folder and waits for the interpreter
  const char* typedFirst;  // typed before the suspend
  const char* shownBefore;
  Suspend how;
  const char* typedAfter;  // typed after the resume
  const char* shownAfter;
  int exitCode;  // -1: ended with SIGTERM, whose exit code is 1
};

void PrintTo(const SuspendCase& row, std::ostream* out) { *out << row.name; }

const SuspendCase kSuspendCases[] = {
    {"CtrlZAtTheTitle",
     {},
     false,
     "",
     "Press any key to continue",
     Suspend::kTyped,
     "q",
     nullptr,
     0},
    {"SigtstpAtTheTitle",
     {},
     false,
     "",
     "Press any key to continue",
     Suspend::kSignal,
     "q",
     nullptr,
     0},
    {"CtrlZHalfwayThroughALine",
     {"/S"},
     false,
     "abc",
     "WORK): abc",
     Suspend::kTyped,
     "def\r",
     "WORK): abcdef",
     -1},
    {"SigtstpWhileTheInterpreterWaits",
     {"/S"},
     true,
     "",
     nullptr,
     Suspend::kSignal,
     "x",
     "Press a key for system file list...",
     -1},
};

class SuspendAndResume : public ::testing::TestWithParam<SuspendCase> {};

TEST_P(SuspendAndResume, GivesTheTerminalBackAndGoesOnWhereItWas) {
  const SuspendCase& row = GetParam();
  Directory directory;
  PtyTerminal terminal;
  std::vector<std::string> arguments = {Kestrova()};
  arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
  terminal.StartAsJob(arguments, {"COMSPEC"});
  pid_t kestrova = terminal.job();
  pid_t interpreter = 0;
  if (row.typesDirectory) {
    ASSERT_TRUE(terminal.WaitForText(kPrompt));
    terminal.Type(directory.path() + "\r");
    ASSERT_TRUE(terminal.WaitForText("Press a key for hidden file list..."));
    ASSERT_TRUE(terminal.WaitUntil([&] {
      std::vector<pid_t> children = ChildrenOf(kestrova);
      interpreter = children.empty() ? 0 : children[0];
      return interpreter != 0 && ProcessState(interpreter) == 'S';
    }));
  } else {
    ASSERT_TRUE(terminal.WaitForText(row.arguments.empty() ? "Press any key"
                                                           : kPrompt));
  }
  terminal.Type(row.typedFirst);
  if (row.shownBefore != nullptr) {
    ASSERT_TRUE(terminal.WaitForText(row.shownBefore)) << terminal.Text();
  }
  std::string before = terminal.Text();

  if (row.how == Suspend::kTyped) {
    terminal.Type("\x1a");
  } else {
    kill(kestrova, SIGTSTP);
  }
  ASSERT_TRUE(
      terminal.WaitUntil([&] { return ProcessState(kestrova) == 'T'; }));
  // The interpreter is stopped with us, though maybe a moment later.
  if (interpreter != 0) {
    EXPECT_TRUE(
        terminal.WaitUntil([&] { return ProcessState(interpreter) == 'T'; }));
  }
  terminal.ReadAll();
  ExpectTerminalGivenBack(terminal);

  // The shell writes while we are stopped; the repaint covers it.
  terminal.Draw(std::string("\x1b[H\x1b[2J") + kShellText);
  kill(kestrova, SIGCONT);
  ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Text() == before; }))
      << terminal.Text();
  EXPECT_FALSE(terminal.Settings().c_lflag & ICANON);
  if (interpreter != 0) {
    EXPECT_TRUE(
        terminal.WaitUntil([&] { return ProcessState(interpreter) != 'T'; }));
  }

  // Ctrl-Z was no key: the run still waits for one.
  terminal.Type(row.typedAfter);
  if (row.exitCode >= 0) {
    EXPECT_EQ(terminal.WaitForExit(), row.exitCode);
    ExpectTerminalGivenBack(terminal);
    return;
  }
  EXPECT_TRUE(terminal.WaitForText(row.shownAfter)) << terminal.Text();
  kill(kestrova, SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
  ExpectTerminalGivenBack(terminal);
}

INSTANTIATE_TEST_SUITE_P(Host, SuspendAndResume,
                         ::testing::ValuesIn(kSuspendCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// Ctrl-Z while kestrova waits at start for the terminal to say where its
// cursor is suspends it too: it is no key that ends the title's wait.
TEST(SuspendAndResume, CtrlZWhileTheCursorReportIsAwaited) {
  PtyTerminal terminal;
  terminal.HoldAnswers();
  terminal.StartAsJob({Kestrova()});
  pid_t kestrova = terminal.job();
  ASSERT_TRUE(terminal.WaitUntil(
      [&] { return Contains(terminal.Received(), "\x1b[6n"); }));
  terminal.Type("\x1a");
  // Stopped, not ended by the title's wait.
  ASSERT_TRUE(terminal.WaitUntil([&] {
    char state = ProcessState(kestrova);
    return state == 'T' || state == 'Z' || state == 0;
  }));
  ASSERT_EQ(ProcessState(kestrova), 'T') << terminal.Text();
  terminal.ReadAll();
  ExpectTerminalGivenBack(terminal);
  kill(kestrova, SIGCONT);
  ASSERT_TRUE(terminal.WaitUntil([&] {
    return !terminal.CursorVisible() &&
           Contains(terminal.Text(), "Press any key to continue");
  })) << terminal.Text();
  terminal.ReleaseAnswers();
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  ExpectTerminalGivenBack(terminal);
}

// Continued in the background (bg), kestrova leaves the terminal to the
// shell that has it: it stops again, and takes it once it is continued in
// the foreground (fg).
TEST(SuspendAndResume, ContinuedInTheBackgroundWaitsForTheForeground) {
  PtyTerminal terminal;
  terminal.StartAsJob({Kestrova()});
  pid_t kestrova = terminal.job();
  ASSERT_TRUE(terminal.WaitForText("Press any key to continue"));
  const std::string title = terminal.Text();
  kill(kestrova, SIGTSTP);
  ASSERT_TRUE(
      terminal.WaitUntil([&] { return ProcessState(kestrova) == 'T'; }));
  terminal.TakeForegroundFromJob();
  ASSERT_TRUE(terminal.WaitUntil(
      [&] { return terminal.ForegroundGroup() == terminal.pid(); }));
  terminal.ReadAll();
  terminal.Draw(std::string("\x1b[H\x1b[2J") + kShellText);

  long switches = ContextSwitches(kestrova);
  kill(kestrova, SIGCONT);
  // It has run, and stopped again without touching the terminal.
  ASSERT_TRUE(terminal.WaitUntil([&] {
    return ContextSwitches(kestrova) > switches &&
           ProcessState(kestrova) == 'T';
  })) << terminal.Text();
  terminal.ReadAll();
  ExpectTerminalGivenBack(terminal);
  EXPECT_EQ(terminal.Row(1).rfind(kShellText, 0), 0u) << terminal.Text();

  terminal.ContinueJobInForeground();
  ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Text() == title; }))
      << terminal.Text();
  EXPECT_FALSE(terminal.Settings().c_lflag & ICANON);
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  ExpectTerminalGivenBack(terminal);
}

// Ctrl-Z stops the whole job, wherever kestrova or kcommand runs in it, so
// that the shell sees it stop and gets its prompt back; fg (SIGCONT to the
// group) takes the terminal again and the wait goes on.
struct JobCase {
  const char* name;
  enum { kKestrova, kKcommand } program;
  enum { kScript, kShC } how;
  // The script's body, or sh -c's text: "$0" or "$1" is the program, the
  // rest its arguments.
  const char* shell;
  std::vector<std::string> arguments;
  const char* waitsWith;
};

void PrintTo(const JobCase& row, std::ostream* out) { *out << row.name; }

const JobCase kJobCases[] = {
    {"KestrovaUnderAWrapperThatDoesNotExec",
     JobCase::kKestrova,
     JobCase::kScript,
     "\"$@\"\necho wrapper ended",
     {},
     "Press any key to continue"},
    {"KestrovaUnderShC",
     JobCase::kKestrova,
     JobCase::kShC,
     "\"$0\" \"$@\"; :",
     {},
     "Press any key to continue"},
    {"KestrovaInAPipeline",
     JobCase::kKestrova,
     JobCase::kShC,
     "\"$0\" \"$@\" | cat",
     {},
     "Press any key to continue"},
    {"KcommandAtPause",
     JobCase::kKcommand,
     JobCase::kShC,
     "exec \"$0\" \"$@\"",
     {"/C", "PAUSE"},
     "Press any key to continue . . ."},
    // The page prompt comes only with standard output on the terminal.
    {"KcommandAtAPagePromptUnderShC",
     JobCase::kKcommand,
     JobCase::kShC,
     "\"$0\" \"$@\"; :",
     {"/C", "DIR/P /"},
     "Press any key to continue . . ."},
};

class SuspendAsAJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(SuspendAsAJob, StopsTheWholeJobAndGoesOnAfterFg) {
  const JobCase& row = GetParam();
  Directory directory;
  PtyTerminal terminal;
  std::vector<std::string> arguments = {"/bin/sh", "-c", row.shell};
  if (row.how == JobCase::kScript) {
    arguments = {directory.Script("wrapper", row.shell)};
  }
  arguments.push_back(row.program == JobCase::kKestrova
                          ? Kestrova()
                          : BuiltProgram("kcommand"));
  arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
  terminal.StartAsJob(arguments, {"COMSPEC", "LINES=5"});
  pid_t job = terminal.job();
  ASSERT_TRUE(terminal.WaitForText(row.waitsWith)) << terminal.Text();
  // Raw mode is the sign that the key wait has begun.
  ASSERT_TRUE(terminal.WaitUntil(
      [&] { return !(terminal.Settings().c_lflag & ICANON); }));

  terminal.Type("\x1a");
  ASSERT_TRUE(terminal.WaitUntil([&] { return GroupIsStopped(job); }))
      << terminal.Text();
  terminal.ReadAll();
  ExpectTerminalGivenBack(terminal);

  kill(-job, SIGCONT);
  ASSERT_TRUE(terminal.WaitUntil(
      [&] { return !(terminal.Settings().c_lflag & ICANON); }));
  EXPECT_TRUE(terminal.WaitForText(row.waitsWith)) << terminal.Text();
  EXPECT_EQ(terminal.PressUntilExit("q"), 0) << terminal.Text();
  ExpectTerminalGivenBack(terminal);
}

// As the leader of its own session (as under script) kestrova's process
// group is orphaned: nobody could continue it, so Ctrl-Z stops nothing,
// the terminal is not given away, and the title still waits for its key.
TEST(SuspendAsAJob, InAnOrphanedGroupNothingStops) {
  PtyTerminal terminal;
  terminal.Start({Kestrova()});
  ASSERT_TRUE(terminal.WaitForText("Press any key to continue"));
  size_t before = terminal.BytesReceived();
  terminal.Type("\x1a");
  EXPECT_FALSE(terminal.WaitUntil(
      [&] { return ProcessState(terminal.pid()) == 'T'; }, 500));
  EXPECT_TRUE(terminal.WaitUntil([&] {
    return !terminal.CursorVisible() &&
           Contains(terminal.Text(), "Press any key to continue");
  })) << terminal.Text();
  EXPECT_EQ(terminal.BytesReceived(), before);
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  ExpectTerminalGivenBack(terminal);
}

INSTANTIATE_TEST_SUITE_P(Host, SuspendAsAJob, ::testing::ValuesIn(kJobCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace host_test
