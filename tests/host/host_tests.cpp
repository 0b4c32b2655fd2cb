// The real kestrova and kcommand on a pseudo-terminal, and kestrova with no
// terminal at all.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_helpers.h"
#include "pty_terminal.h"
#include "title_screen_expected.h"

namespace host_test {
namespace {

bool IsBlank(const std::string& text) {
  // Text with no characters at all counts as blank too.
  return text.find_first_not_of(" \n") == std::string::npos;
}

// The final clear: blank in the terminal's own colours, the cursor at the
// top left, and the terminal given back.
void ExpectEndedCleared(const PtyTerminal& terminal) {
  EXPECT_TRUE(IsBlank(terminal.Text())) << terminal.Text();
  EXPECT_EQ(terminal.Cursor().row, 0);
  EXPECT_EQ(terminal.Cursor().col, 0);
  ExpectDefaultColoursEverywhere(terminal);
  ExpectTerminalGivenBack(terminal);
}

// ---- Search mode ------------------------------------------------------------

struct Listing {
  const char* announcement;
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
};

// In the order the program shows them: the search test uses the following entry's announcement as
// the end of a listing, and other tests use entry 0 as the first one. No entry of the folder
// counts as a system file, so that listing shows none of them.
const Listing kListings[] = {
    {"Press a key for hidden file list...",
     {".secret"},
     {"ordinary.txt", "locked.txt", "folder"}},
    {"Press a key for system file list...",
     {},
     {".secret", "ordinary.txt", "locked.txt", "folder"}},
    {"Press a key for read-only file list...",
     {"locked.txt"},
     {".secret", "ordinary.txt", "folder"}},
    {"Press a key for ALL files list...",
     {".secret", "ordinary.txt", "locked.txt", "folder"},
     {}},
};
constexpr const char* kClosing = "Press a key to continue...";

TEST(SearchMode, ListsEachAttributeThroughTheInterpreterAndEndsCleared) {
  Directory directory;
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC"}, directory.path() + "\r"));
  for (size_t i = 0; i < std::size(kListings); ++i) {
    const Listing& listing = kListings[i];
    ASSERT_TRUE(terminal.WaitForText(listing.announcement)) << terminal.Text();
    terminal.Type("x");  // the key wait before the listing
    const char* next =
        i + 1 < std::size(kListings) ? kListings[i + 1].announcement : kClosing;
    ASSERT_TRUE(terminal.WaitForText(next)) << terminal.Text();
    std::string shown = Between(terminal.Text(), listing.announcement, next);
    EXPECT_TRUE(Contains(shown, directory.path())) << shown;
    for (const std::string& name : listing.shown) {
      EXPECT_TRUE(Contains(shown, name)) << listing.announcement << "\n"
                                         << shown;
    }
    for (const std::string& name : listing.notShown) {
      EXPECT_FALSE(Contains(shown, name)) << listing.announcement << "\n"
                                          << shown;
    }
  }
  // The prompt, the announcements and the interpreter's listings are all
  // light grey on black: no black bars on a light terminal.
  ExpectDefaultColoursEverywhere(terminal);
  terminal.Type("x");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  ExpectEndedCleared(terminal);
}

// A folder too long for DOS's command line (more than 114 characters) is
// handed on in full: Linux has no such limit.
TEST(SearchMode, ListsAFolderOfTheLongestLineThatCanBeTyped) {
  Directory directory;
  std::string folder = directory.path() + "/";
  folder += Repeat("d", 250 - int(folder.size()));
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::ofstream(folder + "/.deep-secret").put('x');
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC"}, folder + "\r"));
  ASSERT_TRUE(terminal.WaitForText(kListings[0].announcement)) << terminal.Text();
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitForText(kListings[1].announcement)) << terminal.Text();
  EXPECT_TRUE(Contains(terminal.Text(), ".deep-secret")) << terminal.Text();
  EXPECT_FALSE(Contains(terminal.Text(), "Too long")) << terminal.Text();
}

// ---- The title screen
// ---------------------------------------------------------

TEST(TitleScreen, DrawsTheLayoutInLightGreyAndEndsBlankOnAKey) {
  PtyTerminal terminal;
  terminal.Start({Kestrova()});
  // The screen arrives in several reads: wait for all of it.
  EXPECT_TRUE(terminal.WaitUntil([&] {
    return TitleScreenDifference(terminal).empty();
  })) << TitleScreenDifference(terminal);
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  ExpectEndedCleared(terminal);
}

// ---- Every way out gives the terminal back
// -------------------------------------

struct WayOut {
  const char* name;
  std::vector<std::string> arguments;
  const char* awaited;  // what is on the screen when the step is taken
  const char* typed;    // typed then; null for none
  int signal;           // sent then; 0 for none
  // Text expected before the program waits for one more key; null when it ends at once.
  const char* shownAfter;
  int exitCode;
};

// The plain key ends with 0, and each signal and Ctrl-C with 1. Ctrl-C is typed as the byte 3
// after "abc", so the break message has to follow the letters already echoed.
const WayOut kWaysOut[] = {
    {"a key at the title screen", {}, "Press any key", "x", 0, nullptr, 0},
    {"SIGTERM at the title screen",
     {},
     "Press any key",
     nullptr,
     SIGTERM,
     nullptr,
     1},
    {"SIGHUP at the title screen",
     {},
     "Press any key",
     nullptr,
     SIGHUP,
     nullptr,
     1},
    {"SIGUSR1 at the title screen",
     {},
     "Press any key",
     nullptr,
     SIGUSR1,
     nullptr,
     1},
    {"SIGALRM at the prompt",
     {"/S"},
     "Enter full",
     nullptr,
     SIGALRM,
     nullptr,
     1},
    {"SIGINT from outside at the prompt",
     {"/S"},
     "Enter full",
     nullptr,
     SIGINT,
     nullptr,
     1},
    {"Ctrl-C at the directory prompt",
     {"/S"},
     "Enter full",
     "abc\x03",
     0,
     "WORK): abc*Break*",
     1},
};

// GoogleTest finds this by the argument's namespace and uses it to name the case in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class WaysOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, LeaveTheTerminalAsFound) {
  const WayOut& way = GetParam();
  PtyTerminal terminal;
  std::vector<std::string> arguments = {Kestrova()};
  arguments.insert(arguments.end(), way.arguments.begin(), way.arguments.end());
  terminal.Start(arguments);
  // The step is taken only after this text is up, so the program has reached the point that the
  // case names.
  ASSERT_TRUE(terminal.WaitForText(way.awaited));
  if (way.typed != nullptr) terminal.Type(way.typed);
  if (way.signal != 0) kill(terminal.pid(), way.signal);
  // Only a case with a closing message needs another key. The others must end by themselves, and a
  // key typed here would hide a program that did not.
  if (way.shownAfter != nullptr) {
    ASSERT_TRUE(terminal.WaitForText(way.shownAfter)) << terminal.Text();
    ASSERT_TRUE(terminal.WaitForText("Hit any key to return to system"));
    EXPECT_EQ(terminal.PressUntilExit("x"), way.exitCode);
  } else {
    EXPECT_EQ(terminal.WaitForExit(), way.exitCode);
  }
  ExpectTerminalGivenBack(terminal);
}

INSTANTIATE_TEST_SUITE_P(Host, WaysOut, ::testing::ValuesIn(kWaysOut),
                         [](const auto& info) {
                           // GoogleTest takes no blanks or punctuation in test names, so they are
                           // dropped: "Ctrl-C at the directory prompt" becomes
                           // "CtrlCatthedirectoryprompt".
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c) {
                             if (isalnum(uint8_t(*c))) name += *c;
                           }
                           return name;
                         });

// Whether a process runs with `program` as its argv[0].
bool Running(const std::string& program) {
  DIR* processes = opendir("/proc");
  bool found = false;
  while (dirent* entry = readdir(processes)) {
    const pid_t pid = pid_t(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    const std::string line = ProcessFile(pid, "cmdline");
    // The arguments in cmdline end in NUL bytes, so the text before the first one is argv[0],
    // compared whole. A zombie's cmdline is empty and does not match.
    if (line.substr(0, line.find('\0')) == program) found = true;
  }
  closedir(processes);
  return found;
}

// Ends kestrova by SIGTERM while its interpreter is at work, and checks that no interpreter is
// left behind.
TEST(WaysOut, SignalWhileTheInterpreterRunsEndsItToo) {
  Directory directory;
  // The interpreter under a name of this test's own.
  std::string interpreter = directory.path() + "/interpreter";
  // The link lies in this test's scratch folder, so its path is unique and a kcommand started by
  // another test cannot be mistaken for this one.
  ASSERT_EQ(symlink(BuiltProgram("kcommand").c_str(), interpreter.c_str()), 0);
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC=" + interpreter}, directory.path() + "\r"));
  ASSERT_TRUE(terminal.WaitForText(kListings[0].announcement));
  // Without this wait the signal could arrive before there is an interpreter to end, and the last
  // check would pass without proving anything.
  ASSERT_TRUE(terminal.WaitUntil([&] { return Running(interpreter); }));
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
  ExpectTerminalGivenBack(terminal);
  // Polled, since the interpreter may take a moment longer to vanish than kestrova itself.
  EXPECT_TRUE(terminal.WaitUntil([&] { return !Running(interpreter); }));
}

// ---- The shell's screen
// ---------------------------------------------------------

TEST(ShellScreen, TakenOverWhereTheShellLeftTheCursor) {
  PtyTerminal terminal;
  std::string script;
  for (int line = 1; line <= 24; ++line) {
    script += "echo shell line " + std::to_string(line) + "; ";
  }
  script += "exec " + Kestrova() + " /S";
  terminal.Start({"/bin/sh", "-c", script}, {"KESTROVA_SCREEN=shell"});
  ASSERT_TRUE(terminal.WaitForText(kPrompt));
  // On the last row the text view scrolled one row, and what the shell
  // wrote moved with it, in its own colours.
  EXPECT_EQ(terminal.Row(1).substr(0, 13), "shell line 2 ");
  EXPECT_EQ(terminal.Row(23).substr(0, 14), "shell line 24 ");
  EXPECT_EQ(terminal.ColoursAt(23, 1).foreground, -1);
  EXPECT_EQ(terminal.Row(24).substr(0, kPrompt.size()), kPrompt);
  EXPECT_EQ(terminal.Row(25), Repeat(" ", 80));
  terminal.Type("\x03");
  EXPECT_EQ(terminal.PressUntilExit("x"), 1);
}

// ---- An interpreter that cannot be started
// -------------------------------------

struct Unstartable {
  const char* name;
  std::string comspec;
  std::string reported;  // the line on standard error, or how it begins
};

void PrintTo(const Unstartable& run, std::ostream* out) { *out << run.name; }

class CannotStart : public ::testing::TestWithParam<Unstartable> {};

TEST_P(CannotStart, ReportsIllegalFunctionCallAfterTheFirstAnnouncement) {
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC=" + GetParam().comspec}, "somewhere\r"));
  ASSERT_TRUE(terminal.WaitForText("Hit any key to return to system"))
      << terminal.Text();
  std::string screen = terminal.Text();
  std::string after = Between(screen, kListings[0].announcement, "Hit any");
  EXPECT_TRUE(Contains(after,
                       "Illegal function call in module KESTROVA at "
                       "address "))
      << screen;
  EXPECT_EQ(terminal.PressUntilExit("x"), 1);
  ExpectTerminalGivenBack(terminal);
  // Below the report, on the terminal given back: what could not start.
  const std::string& reported = GetParam().reported;
  EXPECT_TRUE(
      Contains(terminal.Joined(), reported.substr(0, reported.find('\n'))))
      << terminal.Text();
  // Without a terminal the report goes to standard output, and standard
  // error holds that one line alone.
  std::string errors;
  int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_EQ(RunDetached({Kestrova(), "/S"}, "somewhere\r\n", output, errors,
                        {"COMSPEC=" + GetParam().comspec}),
            1);
  close(output);
  EXPECT_EQ(errors.rfind(reported, 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Host, CannotStart,
    ::testing::Values(
        Unstartable{"Missing", "/nonexistent",
                    "kestrova: cannot start /nonexistent: No such file or "
                    "directory\n"},
        Unstartable{"NotExecutable", "/etc/hostname",
                    "kestrova: cannot start /etc/hostname: "},
        Unstartable{"Directory", "/tmp",
                    "kestrova: cannot start /tmp: Permission denied\n"},
        Unstartable{"NotOnPath", "kestrova-no-such-interpreter",
                    "kestrova: cannot start kestrova-no-such-interpreter: not "
                    "found in the absolute folders of PATH\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A COMSPEC without a slash names a program in the absolute folders of
// PATH, never one in the current folder, whatever PATH holds for it.
TEST(Interpreter, ANameWithoutASlashIsLookedForOnPathOnly) {
  Directory directory;
  std::string interpreter =
      directory.Script("interpreter", "echo \"$2\" >> \"$0.lines\"");
  const std::string inFolder =
      "cd '" + directory.path() + "' && exec '" + Kestrova() + "' /S";
  int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::string errors;
  for (std::string path : {"", ".", "::/usr/bin:/bin", "relative:/bin"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RunDetached({"/bin/sh", "-c", inFolder}, "x\r\n", output, errors,
                          {"COMSPEC=interpreter", "PATH=" + path}),
              1);
    EXPECT_EQ(errors,
              "kestrova: cannot start interpreter: not found in the absolute "
              "folders of PATH\n");
    EXPECT_FALSE(std::ifstream(interpreter + ".lines").good());
  }
  EXPECT_EQ(RunDetached({"/bin/sh", "-c", inFolder}, "x\r\n", output, errors,
                        {"COMSPEC=interpreter",
                         "PATH=/nonexistent:" + directory.path() + ":/bin"}),
            0);
  close(output);
  EXPECT_EQ(errors, "");
  std::ifstream lines(interpreter + ".lines");
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, "PAUSE > NUL");
  EXPECT_EQ(second, "DIR/A:H/P x");
}

// ---- No terminal at all
// ---------------------------------------------------------

struct Redirected {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::vector<std::string> expected;  // pieces of standard output, in order
  int exitCode;
};

std::vector<Redirected> RedirectedRuns() {
  return {
      {"SearchMode",
       {"/S"},
       "/nonexistent-dir\r\nabcde",
       {kPrompt + "/nonexistent-dir\n", "Press a key for hidden file list...\n",
        "Press a key for system file list...\n",
        "Press a key for read-only file list...\n",
        "Press a key for ALL files list...\n", "Press a key to continue...\n"},
       0},
      {"InputEndsBeforeCarriageReturn",
       {"/S"},
       "abc",
       {kPrompt, "\nInput past end of file in module KESTROVA at address "},
       1},
      {"TitleScreen",
       {},
       "x",
       {"┌" + Repeat("─", 20) + "┐\n", "│/S to Conduct Search│\n",
        "║     Press any key to continue     ║\n"},
       0},
  };
}

void PrintTo(const Redirected& run, std::ostream* out) { *out << run.name; }

class NoTerminal : public ::testing::TestWithParam<Redirected> {};

TEST_P(NoTerminal, WritesStandardOutputInLinesEndingInLf) {
  const Redirected& run = GetParam();
  std::vector<std::string> arguments = {Kestrova()};
  arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
  std::string output;
  EXPECT_EQ(RunWithoutTerminal(arguments, run.input, output, {"COMSPEC"}),
            run.exitCode);
  size_t at = 0;
  for (const std::string& piece : run.expected) {
    size_t found = output.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing: " << piece << "\n"
                                        << output;
    at = found + piece.size();
  }
  EXPECT_FALSE(Contains(output, "\r")) << output;
}

INSTANTIATE_TEST_SUITE_P(Host, NoTerminal,
                         ::testing::ValuesIn(RedirectedRuns()),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// ---- Options as GNU programs answer them
// ------------------------------------------------

struct OptionRun {
  std::vector<std::string> arguments;
  std::string answer;  // how standard output begins; "" for the title screen
};

// --help, -h and --version, each the whole command line, answer on standard
// output with exit code 0, on a terminal too, where nothing is drawn; any
// other command line is the viewer's as before.
TEST(Options, HelpAndVersionAnswerOnStandardOutput) {
  const OptionRun kRuns[] = {
      {{"--help"}, "Usage: kestrova [/S]\n"},
      {{"-h"}, "Usage: kestrova [/S]\n"},
      {{"--version"}, "kestrova 1."},
      {{"--HELP"}, ""},
      {{"-H"}, ""},
      {{"--help", "/S"}, ""},
  };
  for (const OptionRun& run : kRuns) {
    std::vector<std::string> arguments = {Kestrova()};
    arguments.insert(arguments.end(), run.arguments.begin(),
                     run.arguments.end());
    SCOPED_TRACE(arguments[1]);
    std::string output;
    EXPECT_EQ(RunWithoutTerminal(arguments, "x", output, {"COMSPEC"}), 0);
    if (run.answer.empty()) {
      EXPECT_TRUE(Contains(output, "Press any key to continue")) << output;
      continue;
    }
    EXPECT_EQ(output.rfind(run.answer, 0), 0u) << output;
    PtyTerminal terminal;
    terminal.Start(arguments);
    EXPECT_EQ(terminal.WaitForExit(), 0);
    EXPECT_EQ(terminal.Received().find('\x1b'), std::string::npos);
    EXPECT_TRUE(Contains(terminal.Text(), run.answer.substr(0, 10)));
  }
}

// Standard input that is a non-blocking pipe, as a parent may leave one, is
// waited on when it is empty: it is not a read fault.
TEST(StandardInput, ANonBlockingPipeIsWaitedOn) {
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  // The flag belongs to the open pipe end and not to the descriptor number, so it survives dup2
  // and exec into the child. The writing end stays blocking.
  fcntl(input[0], F_SETFL, fcntl(input[0], F_GETFL) | O_NONBLOCK);
  std::string program = Kestrova();
  pid_t child = fork();
  if (child == 0) {
    setsid();  // no controlling terminal
    dup2(input[0], 0);
    dup2(output[1], 1);
    dup2(output[1], 2);
    setenv("COMSPEC", "/bin/true", 1);
    execl(program.c_str(), program.c_str(), "/S", nullptr);
    // Reached only when execl fails. _exit leaves out the exit handlers and buffers copied from
    // the test process, and 126 fails the status check below.
    _exit(126);
  }
  close(input[0]);
  // While the parent held this end open, its reads below would never see the end of the output.
  close(output[1]);
  // The prompt is written and the line awaited before any input comes.
  std::string shown;
  char bytes[4096];
  // The prompt may arrive in pieces, so they are gathered until its tail is there. A count of 0
  // means the program ended without waiting for input.
  while (!Contains(shown, "WORK): ")) {
    ssize_t count = read(output[0], bytes, sizeof bytes);
    ASSERT_GT(count, 0) << shown;
    shown.append(bytes, size_t(count));
  }
  const std::string typed = "/nonexistent-dir\r\nabcde";
  ASSERT_EQ(write(input[1], typed.data(), typed.size()), ssize_t(typed.size()));
  close(input[1]);
  // Reading to the end before waitpid keeps the child from blocking on a full pipe while the
  // parent waits for it.
  for (ssize_t count; (count = read(output[0], bytes, sizeof bytes)) > 0;) {
    shown.append(bytes, size_t(count));
  }
  close(output[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal fails here as well, since WIFEXITED is false for it.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_TRUE(Contains(shown, "Press a key to continue...")) << shown;
}

// A standard output that fails is reported on standard error, except a
// closed pipe, which ends the run quietly; neither may kill kestrova.
TEST(StandardOutput, FailingEndsTheRunWithExitCode1AndNoSignal) {
  enum class Output { kFullDisk, kClosedPipe, kPastSizeLimit };
  struct Case {
    const char* name;
    Output output;
    const char* reported;
  };
  const Case cases[] = {
      {"a full disk", Output::kFullDisk,
       "Disk full in module KESTROVA at address "},
      {"a closed pipe", Output::kClosedPipe, ""},
      // The title is longer than the 512 bytes that ulimit allows.
      {"a file past the size limit", Output::kPastSizeLimit,
       "Device fault in module KESTROVA at address "},
  };
  for (const Case& each : cases) {
    int output = -1;
    int pipeEnds[2] = {-1, -1};
    std::vector<std::string> arguments = {Kestrova()};
    switch (each.output) {
      case Output::kFullDisk:
        // Writes to this device fail with "no space left", as on a full disk.
        output = open("/dev/full", O_WRONLY);
        break;
      case Output::kClosedPipe:
        ASSERT_EQ(pipe(pipeEnds), 0);
        // With its only reading end closed, the pipe refuses the first write.
        close(pipeEnds[0]);
        output = pipeEnds[1];
        break;
      case Output::kPastSizeLimit:
        // O_TMPFILE makes a file without a name, which disappears when it is closed, so there is
        // nothing to remove.
        output = open("/tmp", O_TMPFILE | O_WRONLY, 0600);
        // The argument after the script becomes $0, which passes the path without quoting it into
        // the script. The limit set by ulimit carries over the exec.
        arguments = {"/bin/sh", "-c", "ulimit -f 1; exec \"$0\"", Kestrova()};
        break;
    }
    // Still -1 if open failed, for instance where the file system lacks O_TMPFILE.
    ASSERT_GE(output, 0) << each.name;
    std::string errors;
    EXPECT_EQ(RunDetached(arguments, "x", output, errors, {"COMSPEC"}), 1)
        << each.name;
    close(output);
    ExpectStandardError(errors, each.reported, each.name);
  }
}

// A closed standard handle stays closed for kestrova and its interpreter:
// no descriptor that kestrova opens for itself may take its number, or
// the prompt would read kestrova's own wake-up pipe and wait forever.
TEST(StandardHandles, ClosedOnesFailAsClosedAndNeverHang) {
  struct Case {
    const char* closing;
    const char* reported;  // on the terminal, where the report goes
    int exitCode;
  };
  const Case cases[] = {
      {"<&-", "Device I/O error in module KESTROVA at address ", 1},
      {"<&- 2>&-", "Device I/O error in module KESTROVA at address ", 1},
      {"<&- >&-", "Device I/O error in module KESTROVA at address ", 1},
      // The screen is the terminal: standard output is not needed.
      {">&- 2>&-", "", 0},
  };
  for (const Case& each : cases) {
    PtyTerminal terminal;
    terminal.Start({"/bin/sh", "-c",
                    std::string("exec \"$0\" /S ") + each.closing,
                    Kestrova()},
                   {"COMSPEC=/bin/true"});
    // Typed in raw mode, where CR stays CR; a failing run may end first.
    terminal.WaitUntil([&] {
      return !(terminal.Settings().c_lflag & ICANON) ||
             Contains(terminal.Joined(), " in module KESTROVA");
    });
    terminal.Type("somewhere\r");
    EXPECT_EQ(terminal.PressUntilExit("x"), each.exitCode)
        << each.closing << terminal.Text();
    EXPECT_TRUE(Contains(terminal.Joined(), each.reported))
        << each.closing << terminal.Text();
    ExpectTerminalGivenBack(terminal);
  }
}

// With standard output redirected the PC screen is still drawn on the
// terminal and the keys come from it; the file gets what DOS sends to
// standard output (the run-time error report) and the listings, in LF line
// ends alone. A report that the file cannot take is shown on the terminal,
// and nothing draws over it.
TEST(StandardOutput, RedirectedTheScreenIsStillTheTerminal) {
  struct Case {
    const char* name;
    const char* output;  // where standard output goes; empty for a file
    const char* comspec;
    int exitCode;
    const char* inFile;
    const char* onTerminalAtTheEnd;
  };
  const Case cases[] = {
      {"listings to a file", "", "COMSPEC", 0, "ordinary.txt", ""},
      {"a report to a file", "", "COMSPEC=/nonexistent", 1,
       "\nIllegal function call in module KESTROVA at address ", ""},
      {"a report to a full disk", "/dev/full", "COMSPEC=/nonexistent", 1, "",
       "Illegal function call in module KESTROVA at address "},
  };
  for (const Case& each : cases) {
    Directory directory;
    std::string file =
        *each.output != 0 ? each.output : directory.path() + "/output";
    PtyTerminal terminal;
    terminal.Start(
        {"/bin/sh", "-c", "exec \"$0\" /S > \"$1\"", Kestrova(), file},
        {each.comspec});
    ASSERT_TRUE(terminal.WaitForText(kPrompt)) << each.name << terminal.Text();
    terminal.Type(directory.path() + "\r");
    if (each.exitCode == 0) {
      EXPECT_TRUE(terminal.WaitForText("Press a key for hidden file list..."))
          << each.name << terminal.Text();
    }
    EXPECT_EQ(terminal.PressUntilExit("x"), each.exitCode) << each.name;
    EXPECT_TRUE(Contains(terminal.Joined(), each.onTerminalAtTheEnd))
        << each.name << terminal.Text();
    ExpectTerminalGivenBack(terminal);
    if (*each.output != 0) continue;
    std::ifstream stream(file, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(stream)),
                        std::istreambuf_iterator<char>());
    EXPECT_TRUE(Contains(written, each.inFile)) << each.name << written;
    EXPECT_FALSE(Contains(written, kPrompt)) << each.name << written;
    EXPECT_FALSE(Contains(written, "\r")) << each.name << written;
  }
}

// The arguments become the command tail: each one preceded by a blank.
TEST(ArgumentsTest, MakeTheCommandTailThatChoosesTheMode) {
  struct Case {
    std::vector<std::string> arguments;
    bool searchMode;
  };
  const Case cases[] = {
      {{"/S"}, true},      {{"/s"}, true},          {{"", "/S"}, true},
      {{" /S"}, true},     {{"/S", "x"}, false},    {{"\t/S"}, false},
      {{"/ S"}, false},
      // Blanks and tabs after the switch, as a redirection leaves them.
      {{"/S "}, true},     {{"/S  "}, true},        {{"/S\t"}, true},
      {{"/S", ""}, true},  {{"/S x"}, false},
      {{"-S"}, false},     {{"\xC3\xA9/S"}, false}, {{}, false},
      {{"/S\rx"}, false},  // a CR in an argument does not end the tail
  };
  for (const Case& each : cases) {
    std::vector<std::string> arguments = {Kestrova()};
    arguments.insert(arguments.end(), each.arguments.begin(),
                     each.arguments.end());
    std::string output;
    // One line for the prompt and a byte for every key wait; the title
    // screen takes the first byte.
    EXPECT_EQ(RunWithoutTerminal(arguments, "x\r\n12345", output, {"COMSPEC"}),
              0);
    EXPECT_EQ(Contains(output, kPrompt), each.searchMode)
        << ::testing::PrintToString(each.arguments) << "\n"
        << output;
  }
}

// ---- Terminal size
// ------------------------------------------------------------

struct Size {
  int columns;
  int rows;
  bool tooSmall;
};

void PrintTo(const Size& size, std::ostream* out) {
  *out << size.columns << "x" << size.rows;
}

class TerminalSize : public ::testing::TestWithParam<Size> {};

// A terminal that is too small gets a message and exit code 1 without a key being typed; the
// smallest allowed one shows the title as usual. Either way its settings must be as they were.
TEST_P(TerminalSize, TooSmallForTheTitleScreenIsRefusedClearly) {
  const Size& size = GetParam();
  PtyTerminal terminal(size.columns, size.rows);
  terminal.Start({Kestrova()});
  if (size.tooSmall) {
    EXPECT_EQ(terminal.WaitForExit(), 1);
    // This text is 37 characters long and cannot stand on one row of the 30-column terminal, so
    // the joined text is searched instead of the rows.
    EXPECT_TRUE(Contains(terminal.Joined(),
                         "needs at least 40 columns and 24 "
                         "rows"))
        << terminal.Text();
  } else {
    ASSERT_TRUE(terminal.WaitForText("Hidden File Viewer")) << terminal.Text();
    terminal.Type("x");
    EXPECT_EQ(terminal.WaitForExit(), 0);
  }
  ExpectTerminalGivenBack(terminal);
}

// The sizes lie around the limit of 40 by 24: 39 columns is one too few, 23 rows is one too few,
// and 40x24 is just enough. 30x20 falls short both ways.
INSTANTIATE_TEST_SUITE_P(Host, TerminalSize,
                         ::testing::Values(Size{30, 20, true},
                                           Size{39, 25, true},
                                           Size{80, 23, true},
                                           Size{40, 24, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace host_test
