// The command interpreter as kestrova's child: which of its handles are the
// PC screen, its lifetime, the keys typed ahead for it, and where the
// default one is found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_helpers.h"
#include "pty_terminal.h"

namespace host_test {
namespace {

constexpr const char* kFirstAnnouncement =
    "Press a key for hidden file list...";
constexpr const char* kClosing = "Press a key to continue...";

// The script, whose last run (the PAUSE after the last listing) waits for
// a line from the terminal, so that the screen stays until the test is done
// with it and presses Enter.
std::string WaitingAtTheEnd(const std::string& script) {
  return script +
         "\ncase \"$2\" in \"DIR/A/P \"*) : > \"$0.all\" ;; esac\n"
         "if [ \"$2\" = \"PAUSE > NUL\" ] && [ -e \"$0.all\" ]; then\n"
         "  read -r line < /dev/tty\n"
         "fi";
}

// Each standard handle of the script, as it sees it, on standard error,
// after escape sequences that would change the terminal's modes.
constexpr const char* kHandleReport = R"(
modes='\033]0;title\007\033[?1049h\033[?1000h\033]52;c;Y2xpcA==\007'
printf "$modes"; printf "$modes" >&2
for handle in 0 1 2; do
  if [ -t $handle ]; then echo "handle $handle: terminal" >&2
  else echo "handle $handle: redirected" >&2; fi
done)";

struct HandleCase {
  const char* name;
  const char* redirection;  // of kestrova's own handles, by the shell
  const char* typed;        // the directory line, when it comes from keys
  std::vector<std::string> shown;
};

void PrintTo(const HandleCase& row, std::ostream* out) { *out << row.name; }

const HandleCase kHandleCases[] = {
    {"StandardInputRedirected",
     "< \"$0.in\"",
     "",
     {"handle 0: redirected", "handle 1: terminal", "handle 2: terminal"}},
    {"StandardOutputRedirected",
     "> \"$0.out\"",
     "somewhere\r",
     {"handle 0: terminal", "handle 1: redirected", "handle 2: terminal"}},
};

class InterpreterHandles : public ::testing::TestWithParam<HandleCase> {};

// A handle that would be the terminal is the pseudo-terminal drawn on the PC
// screen; a redirected one is inherited. Nothing reaches the real terminal.
TEST_P(InterpreterHandles, AreThePcScreenWhereTheyWouldBeTheTerminal) {
  const HandleCase& row = GetParam();
  Directory directory;
  std::string interpreter =
      directory.Script("interpreter", WaitingAtTheEnd(kHandleReport));
  std::string input = interpreter + ".in";
  int file = open(input.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(file, "somewhere\r\nx", 12), 12);
  close(file);
  PtyTerminal terminal;
  terminal.Start(
      {"/bin/sh", "-c", "exec \"$1\" /S " + std::string(row.redirection),
       interpreter, Kestrova()},
      // On the shell's screen, so that an alternate screen could only be
      // the interpreter's.
      {"COMSPEC=" + interpreter, "KESTROVA_SCREEN=shell"});
  // Typed once kestrova reads keys, in raw mode.
  ASSERT_TRUE(terminal.WaitUntil(
      [&] { return !(terminal.Settings().c_lflag & ICANON); }));
  terminal.Type(row.typed);
  ASSERT_TRUE(terminal.WaitForText(row.shown.back())) << terminal.Text();
  for (const std::string& line : row.shown) {
    EXPECT_TRUE(Contains(terminal.Text(), line)) << line << "\n"
                                                 << terminal.Text();
  }
  EXPECT_EQ(terminal.PressUntilExit("\r"), 0);
  EXPECT_FALSE(terminal.AlternateScreenSeen());
  EXPECT_FALSE(terminal.TitleSeen());
  EXPECT_FALSE(terminal.MouseSeen());
  ExpectTerminalGivenBack(terminal);
}

INSTANTIATE_TEST_SUITE_P(Host, InterpreterHandles,
                         ::testing::ValuesIn(kHandleCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// ---- Its lifetime -----------------------------------------------------------

// The script does `once` on its run number `run` only (the first is 1).
std::string OnRun(int run, const std::string& once) {
  return "run=$(( $(cat \"$0.runs\" 2>/dev/null || echo 0) + 1 ))\n"
         "echo $run > \"$0.runs\"\n"
         "if [ $run = " +
         std::to_string(run) + " ]; then\n  " + once + "\nfi";
}
std::string OnFirstRun(const std::string& once) { return OnRun(1, once); }

struct LifetimeCase {
  const char* name;
  std::string script;
  const char* shown;  // on the screen by the closing announcement
  bool spinsIfWrong;  // kestrova would spin on the closed terminal
};

void PrintTo(const LifetimeCase& row, std::ostream* out) { *out << row.name; }

const LifetimeCase kLifetimeCases[] = {
    {"LeavesAWriterBehind",
     OnFirstRun("trap '' HUP; (while :; do echo left behind; done) &"),
     "left behind", false},
    {"ClosesItsTerminalAndRunsOn",
     OnFirstRun("echo closing; exec </dev/null >/dev/null 2>&1; sleep 1"),
     "closing", true},
    {"StopsItself", "kill -STOP $$; echo continued", "continued", false},
    // A session of its own is out of reach of the command's groups; it
    // comes back to kestrova, the subreaper, when the interpreter ends.
    {"LeavesAHelperInASessionOfItsOwn",
     OnFirstRun("trap '' TERM HUP; setsid sh -c 'echo helper runs; "
                "while :; do sleep 1; done' \"$0\" &"),
     "helper runs", false},
};

class InterpreterLifetime : public ::testing::TestWithParam<LifetimeCase> {};

// The command has ended when the interpreter has: what it left behind is
// hung up and killed, and kestrova neither waits for it nor spins.
TEST_P(InterpreterLifetime, EndsWithTheInterpreterAndLeavesNothing) {
  const LifetimeCase& row = GetParam();
  Directory directory;
  std::string interpreter =
      directory.Script("interpreter", WaitingAtTheEnd(row.script));
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC=" + interpreter}, directory.path() + "\r"));
  ASSERT_TRUE(terminal.WaitForText(kClosing)) << terminal.Text();
  EXPECT_TRUE(Contains(terminal.Text(), row.shown)) << terminal.Text();
  // A second of a closed terminal costs next to no processor time.
  if (row.spinsIfWrong) {
    EXPECT_LT(ProcessorMilliseconds(terminal.pid()), 400);
  }
  EXPECT_EQ(terminal.PressUntilExit("\r"), 0);
  EXPECT_FALSE(CommandLineRuns(interpreter));
}

INSTANTIATE_TEST_SUITE_P(Host, InterpreterLifetime,
                         ::testing::ValuesIn(kLifetimeCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

class NoOrphans : public ::testing::TestWithParam<int> {};

// However kestrova is ended, the interpreter and its process group go too,
// even when they ignore every signal that can be ignored.
TEST_P(NoOrphans, SignalToKestrovaEndsTheInterpreterAndItsGroup) {
  Directory directory;
  std::string interpreter = directory.Script(
      "interpreter",
      "trap '' HUP INT TERM QUIT\necho ignoring\nwhile :; do sleep 1; done");
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC=" + interpreter}, directory.path() + "\r"));
  ASSERT_TRUE(terminal.WaitForText("ignoring")) << terminal.Text();
  std::vector<pid_t> children = ChildrenOf(terminal.pid());
  ASSERT_EQ(children.size(), 1u);
  pid_t group = children[0];
  kill(terminal.pid(), GetParam());
  EXPECT_EQ(terminal.WaitForExit(), 1);
  ExpectTerminalGivenBack(terminal);
  EXPECT_TRUE(terminal.WaitUntil([&] { return !GroupHasProcesses(group); }));
}

INSTANTIATE_TEST_SUITE_P(Host, NoOrphans,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                           return std::string(strsignal(info.param));
                         });

// ---- Keys typed ahead -------------------------------------------------------

// Typed with Enter in one go, the key for PAUSE is read by it, not echoed by
// its terminal before that.
TEST(TypeAhead, IsNotEchoedBeforeTheInterpreterReadsIt) {
  Directory directory;
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC"}, directory.path() + "\rx"));
  ASSERT_TRUE(terminal.WaitForText("Press a key for system file list..."))
      << terminal.Text();
  std::string text = terminal.Text();
  size_t announcement = text.find(kFirstAnnouncement);
  size_t listing = text.find("Directory of", announcement);
  ASSERT_NE(listing, std::string::npos) << text;
  std::string between = text.substr(
      announcement + std::string(kFirstAnnouncement).size(),
      listing - announcement - std::string(kFirstAnnouncement).size());
  EXPECT_EQ(between.find('x'), std::string::npos) << text;
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
}

// Typed in one go, five keys answer the five key waits: PAUSE reads one
// key and leaves the rest on its terminal, which are kestrova's again for
// the next command, as they would wait in the BIOS.
TEST(TypeAhead, KeysOnePauseLeftAreThereForTheNext) {
  Directory directory;
  PtyTerminal terminal;
  ASSERT_TRUE(
      StartSearch(terminal, {"COMSPEC"}, directory.path() + "\rabcde"));
  EXPECT_EQ(terminal.WaitForExit(), 0) << terminal.Text();
}

struct TypeAheadCase {
  const char* name;
  std::string script;
  const char* shown;
};

void PrintTo(const TypeAheadCase& row, std::ostream* out) { *out << row.name; }

const TypeAheadCase kTypeAheadCases[] = {
    // A line reader that leaves echo on gets the keys once it waits.
    {"ReachesAnInterpreterReadingALine",
     OnFirstRun("read -r line; echo \"read: $line\""), "read: hello"},
    // Keys that a command did not read are kestrova's again, for the next.
    {"NotReadIsKeptForTheNextCommand",
     OnRun(2, "read -r line; echo \"read: $line\""), "read: hello"},
};

class TypeAheadKept : public ::testing::TestWithParam<TypeAheadCase> {};

TEST_P(TypeAheadKept, IsNeitherLostNorStuck) {
  const TypeAheadCase& row = GetParam();
  Directory directory;
  std::string interpreter =
      directory.Script("interpreter", WaitingAtTheEnd(row.script));
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC=" + interpreter}, directory.path() + "\rhello\r"));
  ASSERT_TRUE(terminal.WaitForText(row.shown)) << terminal.Text();
  // A line for every command that reads one.
  EXPECT_EQ(terminal.PressUntilExit("\r"), 0);
}

INSTANTIATE_TEST_SUITE_P(Host, TypeAheadKept,
                         ::testing::ValuesIn(kTypeAheadCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// Linux holds a COMSPEC of any length: one past DOS's 256 bytes is started
// whole, never cut.
TEST(Comspec, OfAnyLengthIsStartedWhole) {
  Directory directory;
  std::string folder = directory.path();
  for (int i = 0; i < 8; ++i) {
    folder += "/" + Repeat("long-folder-name-", 4);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  }
  std::string interpreter = folder + "/kcommand";
  ASSERT_GT(interpreter.size(), 512u);
  ASSERT_EQ(symlink(BuiltProgram("kcommand").c_str(), interpreter.c_str()), 0);
  std::string output;
  EXPECT_EQ(
      RunWithoutTerminal({Kestrova(), "/S"}, directory.path() + "\r\n123456789",
                         output, {"COMSPEC=" + interpreter}),
      0);
  EXPECT_TRUE(Contains(output, "Directory of")) << output;
}

// ---- Where the default interpreter is found
// ----------------------------------

// kestrova started in a mount namespace whose /proc is empty, from folder
// $1, with PATH $2 and the name $3.
constexpr const char* kWithoutProc =
    "mount -t tmpfs none /proc && [ ! -e /proc/self/exe ] || exit 99\n"
    "cd \"$1\" && PATH=\"$2\" exec -a \"$3\" \"$4\" /S";

struct FolderCase {
  const char* name;
  bool slashInName;
  std::string path;
  bool found;
};

void PrintTo(const FolderCase& row, std::ostream* out) { *out << row.name; }

std::vector<FolderCase> FolderCases() {
  return {
      {"FromANameWithASlash", true, "/nonexistent", true},
      {"FromTheAbsoluteFoldersOnThePath", false,
       ".::/nonexistent:" + Kestrova().substr(0, Kestrova().rfind('/')), true},
      {"NeverTheCurrentFolder", false, ".::/nonexistent", false},
  };
}

class DefaultInterpreterWithoutProc
    : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DefaultInterpreterWithoutProc,
       IsBesideTheProgramNeverInTheCurrentFolder) {
  const FolderCase& row = GetParam();
  Directory directory;
  // What a hijack of the current folder would run.
  directory.Script("kcommand", ": > \"$0.ran\"; echo hijacked");
  directory.Script("kestrova", "exit 0");
  std::vector<std::string> command = {"/usr/bin/unshare",
                                      "-rm",
                                      "/bin/bash",
                                      "-c",
                                      kWithoutProc,
                                      "bash",
                                      directory.path(),
                                      row.path,
                                      row.slashInName ? Kestrova() : "kestrova",
                                      Kestrova()};
  std::string output;
  int exitCode = RunWithoutTerminal(command, directory.path() + "\r\n123456789",
                                    output, {"COMSPEC"});
  if (exitCode == 99 || !Contains(output, kPrompt)) {
    GTEST_SKIP() << "no mount namespace here: " << exitCode << " " << output;
  }
  EXPECT_EQ(Contains(output, "Directory of"), row.found) << output;
  EXPECT_EQ(Contains(output, "Illegal function call"), !row.found) << output;
  EXPECT_FALSE(Contains(output, "hijacked")) << output;
  struct stat ran {};
  EXPECT_NE(stat((directory.path() + "/kcommand.ran").c_str(), &ran), 0);
}

INSTANTIATE_TEST_SUITE_P(Host, DefaultInterpreterWithoutProc,
                         ::testing::ValuesIn(FolderCases()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace host_test
