// kestrova and kcommand when memory runs out, a write fails or a read
// fails, through the fault-injection library (tests/fault) put in front of
// them with LD_PRELOAD: their own report and exit code 1, never an abort
// or a core, and the terminal given back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "host_helpers.h"
#include "pty_terminal.h"

namespace host_test {
namespace {

std::string FaultInjection() {
  return BuiltProgram("tests/fault/fault_injection.so");
}

// The environment that puts the faults in front of `program` alone.
std::vector<std::string> Faults(const std::string& program,
                                const std::vector<std::string>& settings) {
  std::vector<std::string> environment = {"LD_PRELOAD=" + FaultInjection(),
                                          "KESTROVA_FAULT_PROGRAM=" + program};
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

struct KestrovaFault {
  const char* name;
  bool search;
  std::vector<std::string> settings;
  const char* shown;  // on the terminal at the end
};

void PrintTo(const KestrovaFault& row, std::ostream* out) { *out << row.name; }

// Counted from the first write, the cursor question: terminfo, read before
// it, does not survive a failed allocation of its own.
const KestrovaFault kKestrovaFaults[] = {
    {"AllocationAtTheFirstDrawing",
     false,
     {"KESTROVA_FAULT_FROM_FIRST_WRITE=1", "KESTROVA_FAIL_ALLOCATIONS_AFTER=0"},
     "Out of memory"},
    {"AllocationAtTheTitle",
     false,
     {"KESTROVA_FAULT_FROM_FIRST_WRITE=1", "KESTROVA_FAIL_ALLOCATIONS_AFTER=5"},
     "Out of memory"},
    {"AllocationAtThePrompt",
     true,
     {"KESTROVA_FAULT_FROM_FIRST_WRITE=1", "KESTROVA_FAIL_ALLOCATIONS_AFTER=8"},
     "Out of memory"},
    {"AllocationWhileACommandRuns",
     true,
     {"KESTROVA_FAULT_FROM_FIRST_WRITE=1",
      "KESTROVA_FAIL_ALLOCATIONS_AFTER=60"},
     "Out of memory"},
    {"AllocationAfterAListing",
     true,
     {"KESTROVA_FAULT_FROM_FIRST_WRITE=1",
      "KESTROVA_FAIL_ALLOCATIONS_AFTER=200"},
     "Out of memory"},
    {"ReadOfTheTerminal",
     true,
     {"KESTROVA_FAULT_FROM_FIRST_WRITE=1", "KESTROVA_FAIL_READS_AFTER=3"},
     ""},
};

class FaultsInKestrova : public ::testing::TestWithParam<KestrovaFault> {};

TEST_P(FaultsInKestrova, EndItWithItsReportAndTheTerminalGivenBack) {
  const KestrovaFault& row = GetParam();
  Directory directory;
  // An interpreter of this test's own, which runs kcommand and waits for
  // it: still there at the end only if the command was not ended.
  std::string interpreter = directory.Script(
      "interpreter", "\"" + BuiltProgram("kcommand") + "\" \"$@\"");
  PtyTerminal terminal;
  std::vector<std::string> arguments = {Kestrova()};
  if (row.search) arguments.push_back("/S");
  std::vector<std::string> environment = Faults("kestrova", row.settings);
  environment.push_back("COMSPEC=" + interpreter);
  terminal.Start(arguments, environment);
  // Keys from raw mode on, where CR stays CR; the run may end before.
  terminal.WaitUntil([&] {
    return !(terminal.Settings().c_lflag & ICANON) ||
           Contains(terminal.Joined(), "Out of memory");
  });
  if (row.search) terminal.Type(directory.path() + "\r");
  // -1 for a death by a signal: an abort, a fault.
  EXPECT_EQ(terminal.PressUntilExit("x"), 1) << terminal.Text();
  EXPECT_TRUE(Contains(terminal.Joined(), row.shown)) << terminal.Text();
  ExpectTerminalGivenBack(terminal);
  EXPECT_FALSE(CommandLineRuns(interpreter));
}

INSTANTIATE_TEST_SUITE_P(Host, FaultsInKestrova,
                         ::testing::ValuesIn(kKestrovaFaults),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// A give-back whose writes are interrupted and cut short still arrives
// whole: SIGTERM at the title leaves the cursor visible and the colours
// reset.
TEST(FaultsInKestrova, AGiveBackSurvivesInterruptedAndShortWrites) {
  PtyTerminal terminal;
  terminal.Start({Kestrova()}, Faults("kestrova", {"KESTROVA_CHOP_WRITES=1"}));
  ASSERT_TRUE(terminal.WaitUntil([&] {
    return !terminal.CursorVisible() &&
           Contains(terminal.Text(), "Press any key to continue");
  })) << terminal.Text();
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
  ExpectTerminalGivenBack(terminal);
}

// A folder of long names, each taking memory of its own, in more than one
// batch and enough for the examining threads.
class LongNames {
 public:
  explicit LongNames(int count) {
    for (int i = 0; i < count; ++i) {
      std::ofstream(directory_.path() +
                    "/a-name-longer-than-the-short-string-" +
                    std::to_string(i));
    }
  }
  [[nodiscard]] const std::string& path() const { return directory_.path(); }

 private:
  Directory directory_;
};

struct KcommandFault {
  const char* name;
  std::vector<std::string> settings;
  const char* reported;  // on standard error
  int leastLines;        // of the listing written before the report
};

void PrintTo(const KcommandFault& row, std::ostream* out) { *out << row.name; }

const KcommandFault kKcommandFaults[] = {
    {"AllocationAtStart",
     {"KESTROVA_FAIL_ALLOCATIONS_AFTER=0"},
     "Out of memory",
     0},
    {"AllocationOpeningTheFolder",
     {"KESTROVA_FAIL_ALLOCATIONS_AFTER=1"},
     "Out of memory",
     0},
    {"AllocationInTheFirstBatch",
     {"KESTROVA_FAIL_ALLOCATIONS_AFTER=100"},
     "Out of memory",
     2},
    {"WriteOfTheListing",
     {"KESTROVA_FAIL_WRITES_AFTER=0"},
     "",
     0},  // nor can its report be written
};

class FaultsInKcommand : public ::testing::TestWithParam<KcommandFault> {};

TEST_P(FaultsInKcommand, EndItWithItsReportAndExitCode1) {
  const KcommandFault& row = GetParam();
  static const LongNames folder(6000);
  char path[] = "/tmp/kcommand-out-XXXXXX";
  int output = mkstemp(path);
  ASSERT_GE(output, 0);
  unlink(path);
  std::string errors;
  int exitCode =
      RunDetached({BuiltProgram("kcommand"), "/C", "DIR/A " + folder.path()},
                  "", output, errors, Faults("kcommand", row.settings));
  // A negative code is a death by that signal.
  EXPECT_EQ(exitCode, 1) << errors;
  EXPECT_TRUE(Contains(errors, row.reported)) << errors;
  std::string listed;
  lseek(output, 0, SEEK_SET);
  char bytes[65536];
  for (ssize_t count; (count = read(output, bytes, sizeof bytes)) > 0;) {
    listed.append(bytes, size_t(count));
  }
  close(output);
  int lines = 0;
  for (char each : listed) lines += each == '\n';
  EXPECT_GE(lines, row.leastLines);
  EXPECT_LT(lines, 6000);
}

// Memory that runs out anywhere around the first batch, its names taken
// and its threads started (each name takes memory of its own, so the
// threads start a little after the 4,096th allocation): the report every
// time, never an abort, and no thread left running.
TEST(FaultsInKcommand, AroundTheThreadsStartTheReportComesEveryTime) {
  static const LongNames folder(6000);
  const int nowhere = open("/dev/null", O_WRONLY);
  for (int after = 4096; after < 4400; after += 4) {
    std::string errors;
    int exitCode = RunDetached(
        {BuiltProgram("kcommand"), "/C", "DIR/A " + folder.path()}, "", nowhere,
        errors,
        Faults("kcommand",
               {"KESTROVA_FAIL_ALLOCATIONS_AFTER=" + std::to_string(after)}));
    ASSERT_EQ(exitCode, 1) << "after " << after << ": " << errors;
    ASSERT_TRUE(Contains(errors, "Out of memory")) << after << ": " << errors;
  }
  close(nowhere);
}

INSTANTIATE_TEST_SUITE_P(Host, FaultsInKcommand,
                         ::testing::ValuesIn(kKcommandFaults),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace host_test
