// kestrova as a terminal program: a resize repaints the whole terminal,
// typed characters follow the CP437 rule, the terminal's answers are never
// keys, drawing keeps to the locale's charset, a terminal that cannot place
// the cursor is refused, and terminals past 255 cells end clear.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host_helpers.h"
#include "latin1_locale.h"
#include "pty_terminal.h"

namespace host_test {
namespace {

constexpr const char* kTitleBottom = "╚═══";

// The first `columns` characters of a row of UTF-8 text.
std::string FirstColumns(const std::string& row, int columns) {
  size_t at = 0;
  for (int column = 0; column < columns && at < row.size(); ++column) {
    do {
      ++at;
    } while (at < row.size() && (uint8_t(row[at]) & 0xC0) == 0x80);
  }
  return row.substr(0, at);
}

// The rows of `shown` (one per line) as a terminal of `columns` by `rows`
// shows them from its top left: cut, or padded with blanks.
std::string Fitted(const std::string& shown, int columns, int rows) {
  std::string fitted;
  size_t at = 0;
  for (int row = 0; row < rows; ++row) {
    std::string line;
    if (at < shown.size()) {
      size_t end = shown.find('\n', at);
      line = shown.substr(at, end - at);
      at = end + 1;
    }
    std::string cut = FirstColumns(line, columns);
    int length = 0;
    for (char each : cut) length += (uint8_t(each) & 0xC0) != 0x80;
    fitted += cut + std::string(size_t(columns - length), ' ') + "\n";
  }
  return fitted;
}

// Resizes the terminal after scribbling over what it shows, as a frame of
// its own would; true once the program has drawn `shown` again whole,
// fitted to the new size.
bool RepaintedAfterResize(PtyTerminal& terminal, const std::string& shown,
                          int columns, int rows) {
  terminal.Draw("\x1b[1;1Hstale frame\x1b[22;30Hstale frame");
  terminal.Resize(columns, rows);
  std::string expected = Fitted(shown, columns, rows);
  return terminal.WaitUntil([&] { return terminal.Text() == expected; });
}

bool TitleDrawn(const PtyTerminal& terminal) {
  return !terminal.CursorVisible() && Contains(terminal.Text(), kTitleBottom) &&
         Contains(terminal.Text(), "Press any key to continue");
}

// ---- Resizing ---------------------------------------------------------------

TEST(Resize, TheTitleShrinksAndGrowsBackWhole) {
  PtyTerminal terminal;
  // On the shell's screen, which the final clear blanks.
  terminal.Start({Kestrova()}, {"KESTROVA_SCREEN=shell"});
  ASSERT_TRUE(terminal.WaitUntil([&] { return TitleDrawn(terminal); }));
  const std::string title = terminal.Text();
  // Smaller than the PC screen: one line says what it needs.
  EXPECT_TRUE(RepaintedAfterResize(
      terminal, "kestrova needs 80x25; the terminal is 45x19.\n", 45, 19))
      << terminal.Text();
  // What the smaller terminal lost comes back: every cell.
  EXPECT_TRUE(RepaintedAfterResize(terminal, title, 100, 30))
      << terminal.Text();
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(terminal.Text().find_first_not_of(" \n"), std::string::npos)
      << terminal.Text();
  ExpectDefaultColoursEverywhere(terminal);
}

TEST(Resize, NothingOfTheShellStaysAtThePrompt) {
  PtyTerminal terminal;
  std::string script;
  for (int line = 1; line <= 22; ++line) {
    script += "echo shell line " + std::to_string(line) + "; ";
  }
  terminal.Start({"/bin/sh", "-c", script + "exec " + Kestrova() + " /S"});
  ASSERT_TRUE(terminal.WaitForText(kPrompt));
  terminal.Type("abc");
  ASSERT_TRUE(terminal.WaitForText(kPrompt + "abc"));
  std::string prompt = Repeat("\n", 22) + kPrompt + "abc\n";
  terminal.Resize(90, 30);
  EXPECT_TRUE(terminal.WaitUntil([&] {
    return terminal.Text() == Fitted(prompt, 90, 30);
  })) << terminal.Text();
  // The line editor goes on with what was typed.
  terminal.Type("d\r");
  EXPECT_TRUE(terminal.WaitForText("Press a key for hidden file list..."));
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
}

TEST(Resize, AListingAtItsPageWaitComesBackWhole) {
  Directory directory;
  for (int i = 0; i < 40; ++i) {
    directory.Script(".hidden-" + std::to_string(i), "");
  }
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC"}, directory.path() + "\r"));
  ASSERT_TRUE(terminal.WaitForText("Press a key for hidden file list..."));
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitForText("Press any key to continue . . ."));
  const std::string page = terminal.Text();
  terminal.Resize(70, 22);
  EXPECT_TRUE(terminal.WaitUntil([&] {
    return terminal.Text() ==
           Fitted("kestrova needs 80x25; the terminal is 70x22.\n", 70, 22);
  })) << terminal.Text();
  terminal.Resize(80, 25);
  EXPECT_TRUE(terminal.WaitUntil([&] { return terminal.Text() == page; }))
      << terminal.Text();
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
}

// While the terminal is smaller than the PC screen the run waits: a key
// typed meanwhile is kept, and taken once the terminal is large enough,
// here by the interpreter's PAUSE.
TEST(Resize, TheRunWaitsWhileTheTerminalIsTooSmall) {
  Directory directory;
  PtyTerminal terminal;
  ASSERT_TRUE(StartSearch(terminal, {"COMSPEC"}, directory.path() + "\r"));
  ASSERT_TRUE(terminal.WaitForText("Press a key for hidden file list..."));
  pid_t pause = 0;
  ASSERT_TRUE(terminal.WaitUntil([&] {
    std::vector<pid_t> children = ChildrenOf(terminal.pid());
    pause = children.empty() ? 0 : children[0];
    return pause != 0 && ProcessState(pause) == 'S';
  }));
  terminal.Resize(60, 20);
  ASSERT_TRUE(terminal.WaitUntil([&] {
    return terminal.Row(1).rfind("kestrova needs 80x25; the terminal is 60x20.",
                                 0) == 0 &&
           terminal.Text().find_first_not_of(" \n", terminal.columns()) ==
               std::string::npos;
  })) << terminal.Text();
  terminal.Type("x");
  auto pauseEnded = [&] {
    char state = ProcessState(pause);
    return state == 0 || state == 'Z';
  };
  EXPECT_FALSE(terminal.WaitUntil(pauseEnded, 500)) << terminal.Text();
  terminal.Resize(80, 25);
  EXPECT_TRUE(terminal.WaitUntil(pauseEnded)) << terminal.Text();
  EXPECT_TRUE(terminal.WaitForText("Press a key for hidden file list..."))
      << terminal.Text();
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
  ExpectTerminalGivenBack(terminal);
}

// ---- What a typed character becomes -------------------------------------

struct TypedCase {
  const char* name;
  std::string typed;  // between an 'a' and a 'b' at the prompt
  std::string line;   // the line shown
  bool bell;
};

void PrintTo(const TypedCase& row, std::ostream* out) { *out << row.name; }

const TypedCase kTypedCases[] = {
    {"EAcuteIsItsCp437Byte", "é", "aéb", false},
    {"HeartIsNoCtrlC", "♥", "ab", true},
    {"NoteIsNoEnter", "♪", "ab", true},
    {"ArrowIsNoEsc", "←", "ab", true},
    {"InverseBulletIsNoBackspace", "◘", "ab", true},
    {"OutsideCp437", "漢€", "ab", true},
    {"InvalidByte", "\xFF", "ab", true},
};

class TypedCharacter : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedCharacter, GoesInAsItsCp437ByteOrIsRefusedWithTheBell) {
  const TypedCase& row = GetParam();
  // An interpreter that writes down each command line it is given.
  Directory directory;
  std::string interpreter =
      directory.Script("interpreter", "printf '%s\\n' \"$2\" >> \"$0.lines\"");
  PtyTerminal terminal;
  terminal.Start({Kestrova(), "/S"}, {"COMSPEC=" + interpreter});
  ASSERT_TRUE(terminal.WaitForText(kPrompt));
  size_t before = terminal.BytesReceived();
  terminal.Type("a" + row.typed + "b");
  ASSERT_TRUE(terminal.WaitForText(kPrompt + row.line + " "))
      << terminal.Text();
  std::string drawn = terminal.Received().substr(before);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\a') > 0, row.bell);
  terminal.Type("\r");
  ASSERT_TRUE(terminal.WaitForText("Press a key for system file list..."));
  // The line is handed on as it was shown.
  std::ifstream lines(interpreter + ".lines");
  std::string pause, listing;
  std::getline(lines, pause);
  std::getline(lines, listing);
  EXPECT_EQ(listing, "DIR/A:H/P " + row.line);
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
}

INSTANTIATE_TEST_SUITE_P(Host, TypedCharacter, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// In a Latin-1 locale a typed é reaches the interpreter as Latin-1's byte,
// so that kcommand lists the folder of that name; the names it shows are
// drawn in Latin-1 too, a C1 control among them as '?'.
TEST(Latin1Locale, ATypedFolderReachesTheInterpreterInTheLocalesEncoding) {
  std::vector<std::string> environment = test_locale::Latin1Environment();
  ASSERT_FALSE(environment.empty())
      << "localedef could not make a Latin-1 locale";
  Directory directory;
  const std::string folder = directory.path() + "/caf\xE9";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  for (const char* name : {"/.\xE9t\xE9", "/.x\x85y"}) {
    std::ofstream(folder + name) << "";
  }
  const std::string interpreter = directory.Script(
      "interpreter", "printf '%s\\n' \"$2\" >> \"$0.lines\"; exec '" +
                         BuiltProgram("kcommand") + "' \"$@\"");
  environment.push_back("COMSPEC=" + interpreter);
  PtyTerminal terminal;
  terminal.Start({Kestrova(), "/S"}, environment);
  ASSERT_TRUE(terminal.WaitForText(kPrompt));
  size_t before = terminal.BytesReceived();
  terminal.Type(folder + "\r");
  ASSERT_TRUE(terminal.WaitForText("Press a key for hidden file list..."));
  terminal.Type("x");
  ASSERT_TRUE(terminal.WaitForText("Press a key for system file list..."))
      << terminal.Text();
  std::ifstream lines(interpreter + ".lines");
  std::string pause, listing;
  std::getline(lines, pause);
  std::getline(lines, listing);
  EXPECT_EQ(listing, "DIR/A:H/P " + folder);
  const std::string drawn = terminal.Received().substr(before);
  EXPECT_TRUE(Contains(drawn, "caf\xE9")) << drawn;
  EXPECT_TRUE(Contains(drawn, ".\xE9t\xE9")) << drawn;
  EXPECT_FALSE(Contains(drawn, "\xC3\xA9")) << drawn;
  EXPECT_TRUE(Contains(terminal.Text(), ".x?y")) << terminal.Text();
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
}

// ---- Key timing ------------------------------------------------------------

// Over a slow link an arrow key's bytes come apart: 60 ms after its ESC, or
// with a long gap inside the sequence. Either way it is the arrow, not Esc
// (which would clear the line) and "[D" typed in. A lone Esc still comes.
TEST(KeyTiming, AnArrowKeyWhoseBytesComeApartIsStillTheArrow) {
  using std::chrono::milliseconds;
  PtyTerminal terminal;
  terminal.Start({Kestrova(), "/S"}, {"COMSPEC=/bin/true"});
  ASSERT_TRUE(terminal.WaitForText(kPrompt));
  terminal.Type("abc");
  ASSERT_TRUE(terminal.WaitForText(kPrompt + "abc"));
  // The spacing of the bytes is what is tested; the screen is waited for.
  terminal.Type("\x1b");
  std::this_thread::sleep_for(milliseconds(60));
  terminal.Type("[D");
  terminal.Type("\x1b[");
  std::this_thread::sleep_for(milliseconds(400));
  terminal.Type("D");
  terminal.Type("X");
  EXPECT_TRUE(terminal.WaitForText(kPrompt + "aXbc ")) << terminal.Text();
  terminal.Type("\x1b");
  EXPECT_TRUE(terminal.WaitUntil([&] {
    return terminal.Row(1) == kPrompt + Repeat(" ", 80 - int(kPrompt.size()));
  })) << terminal.Text();
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
}

// ---- The terminal's answers ---------------------------------------------

// A slow link: the answer to the cursor question comes 1.5 s late, and the
// prompt is still drawn where the shell's cursor stood.
TEST(Answers, ASlowCursorReportStillPlacesThePrompt) {
  PtyTerminal terminal;
  terminal.Draw("one\r\ntwo\r\nthree\r\n$ ");
  terminal.HoldAnswers();
  terminal.Start({Kestrova(), "/S"}, {"KESTROVA_SCREEN=shell"});
  ASSERT_TRUE(terminal.WaitUntil(
      [&] { return Contains(terminal.Received(), "\x1b[6n"); }));
  // The link's delay: the prompt must not be drawn before the answer.
  EXPECT_FALSE(terminal.WaitUntil(
      [&] { return Contains(terminal.Text(), "Enter full"); }, 1500))
      << terminal.Text();
  terminal.ReleaseAnswers();
  ASSERT_TRUE(terminal.WaitForText(kPrompt)) << terminal.Text();
  EXPECT_EQ(terminal.Row(4).rfind("$ " + kPrompt, 0), 0u) << terminal.Text();
  EXPECT_EQ(terminal.Row(1).rfind("one", 0), 0u) << terminal.Text();
  kill(terminal.pid(), SIGTERM);
  EXPECT_EQ(terminal.WaitForExit(), 1);
}

// The answer to the cursor question comes long after the program stopped
// waiting for it (the title is drawn only then): it is no key that ends the
// title's wait.
TEST(Answers, ALateCursorReportIsNoKey) {
  PtyTerminal terminal;
  terminal.HoldAnswers();
  terminal.Start({Kestrova()});
  ASSERT_TRUE(terminal.WaitUntil([&] { return TitleDrawn(terminal); }));
  // The answer, then a character that rings the bell once it is read: the
  // answer has been read by then.
  size_t before = terminal.BytesReceived();
  terminal.ReleaseAnswers();
  terminal.Type("♥");
  ASSERT_TRUE(terminal.WaitUntil([&] {
    return terminal.Received().find('\a', before) != std::string::npos;
  }));
  // Still waiting for a key: a resize is repainted, and what the smaller
  // terminal lost comes back.
  const std::string title = terminal.Text();
  terminal.Resize(45, 19);
  terminal.Resize(90, 25);
  EXPECT_TRUE(terminal.WaitUntil([&] {
    return terminal.Text() == Fitted(title, 90, 25);
  })) << terminal.Text();
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
}

// ---- Charsets and terminal types ----------------------------------------

struct CharsetCase {
  const char* name;
  std::vector<std::string> environment;
  std::string titleTop;   // row 7 from column 28
  std::string promptTop;  // row 18 from column 22
};

void PrintTo(const CharsetCase& row, std::ostream* out) { *out << row.name; }

const CharsetCase kCharsetCases[] = {
    // xterm's line-drawing set draws both boxes in single lines.
    {"CLocaleWithLineDrawing",
     {"LC_ALL=C"},
     "┌" + Repeat("─", 20) + "┐",
     "┌" + Repeat("─", 35) + "┐"},
    // vt220's terminfo pads the switches into and out of the set.
    {"CLocaleWithPaddedLineDrawing",
     {"LC_ALL=C", "TERM=vt220"},
     "┌" + Repeat("─", 20) + "┐",
     "┌" + Repeat("─", 35) + "┐"},
    // screen's and tmux's sets are G1: designated (enacs) before use,
    // whatever an earlier program left there.
    {"CLocaleUnderScreen",
     {"LC_ALL=C", "TERM=screen"},
     "┌" + Repeat("─", 20) + "┐",
     "┌" + Repeat("─", 35) + "┐"},
    {"CLocaleUnderTmux",
     {"LC_ALL=C", "TERM=tmux-256color"},
     "┌" + Repeat("─", 20) + "┐",
     "┌" + Repeat("─", 35) + "┐"},
    {"CLocaleWithoutLineDrawing",
     {"LC_ALL=C", "TERM=sun"},
     "+" + Repeat("-", 20) + "+",
     "+" + Repeat("=", 35) + "+"},
    {"Utf8WithoutBackColourErase",
     {"TERM=sun"},
     "┌" + Repeat("─", 20) + "┐",
     "╔" + Repeat("═", 35) + "╗"},
};

class Charset : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(Charset, TheTitleIsDrawnWithTheBytesTheLocaleHas) {
  const CharsetCase& row = GetParam();
  PtyTerminal terminal;
  // An earlier program left G1 as ASCII, as a shell's "reset" may.
  terminal.Draw("\x1b)B");
  terminal.Start({Kestrova()}, row.environment);
  ASSERT_TRUE(terminal.WaitUntil([&] {
    return !terminal.CursorVisible() &&
           Contains(terminal.Row(19), "Press any key to continue");
  })) << terminal.Text();
  EXPECT_EQ(terminal.Row(7).substr(27, row.titleTop.size()), row.titleTop);
  EXPECT_EQ(terminal.Row(18).substr(21, row.promptTop.size()), row.promptTop);
  EXPECT_TRUE(Contains(terminal.Row(9), "    Kestrova        "));
  // Light grey on black is the terminal's own colours.
  for (int line = 1; line <= 25; ++line) {
    Colours colours = terminal.ColoursAt(line, 80);
    EXPECT_EQ(colours.background, -1) << line;
    EXPECT_EQ(colours.foreground, -1) << line;
  }
  bool eightBit = row.environment[0] == "LC_ALL=C";
  if (eightBit) {
    const std::string& drawn = terminal.Received();
    EXPECT_TRUE(std::none_of(drawn.begin(), drawn.end(),
                             [](char each) { return uint8_t(each) >= 0x80; }));
  }
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  ExpectDefaultColoursEverywhere(terminal);
  // The line-drawing set is left: the shell's letters are letters.
  terminal.Draw("lqqk");
  EXPECT_TRUE(Contains(terminal.Text(), "lqqk")) << terminal.Text();
}

INSTANTIATE_TEST_SUITE_P(Host, Charset, ::testing::ValuesIn(kCharsetCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

struct TerminalType {
  const char* name;
  std::string term;  // "TERM=..." or "TERM" to unset it
};

void PrintTo(const TerminalType& row, std::ostream* out) { *out << row.name; }

class CursorlessTerminal : public ::testing::TestWithParam<TerminalType> {};

TEST_P(CursorlessTerminal, IsRefusedInOneLineWithNoEscapeSequence) {
  PtyTerminal terminal;
  terminal.Start({Kestrova(), "/S"}, {GetParam().term});
  EXPECT_EQ(terminal.WaitForExit(), 1);
  const std::string& written = terminal.Received();
  EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
  EXPECT_EQ(written.rfind("kestrova: ", 0), 0u) << written;
  ExpectTerminalGivenBack(terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Host, CursorlessTerminal,
    ::testing::Values(TerminalType{"Dumb", "TERM=dumb"},
                      TerminalType{"Unset", "TERM"},
                      TerminalType{"Unknown", "TERM=no-such-terminal"},
                      TerminalType{"UnknownWithControlCharacters",
                                   "TERM=x\x1b]0;title\a\ny\x9b"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The alternate screen
// ----------------------------------------------------

// The shell's screen before kestrova starts: ten lines and a prompt.
std::string DrawShellScreen(PtyTerminal& terminal) {
  std::string shell;
  for (int line = 1; line <= 10; ++line) {
    shell += "shell line " + std::to_string(line) + "\r\n";
  }
  terminal.Draw(shell + "$ kestrova");
  return terminal.Text();
}

enum class Ending { kKey, kSearchToTheEnd, kSignal, kReport, kSuspendFirst };

struct AlternateCase {
  const char* name;
  Ending ending;
  int exitCode;
  const char* leftOnTheShellScreen;  // below the shell's lines; "" for none
};

void PrintTo(const AlternateCase& row, std::ostream* out) { *out << row.name; }

const AlternateCase kAlternateCases[] = {
    {"AfterTheTitle", Ending::kKey, 0, ""},
    {"AfterASearchThatScrolls", Ending::kSearchToTheEnd, 0, ""},
    {"AfterSigterm", Ending::kSignal, 1, ""},
    {"AfterCtrlZAndFg", Ending::kSuspendFirst, 0, ""},
    {"AfterAReport", Ending::kReport, 1,
     "Illegal function call in module KESTROVA at address "},
};

class AlternateScreen : public ::testing::TestWithParam<AlternateCase> {};

// The PC screen is drawn on the alternate screen; on every way out, and
// while stopped, the shell's screen is back as it was, cursor and all,
// and nothing went into its scrollback. A report stays readable there.
TEST_P(AlternateScreen, GivesTheShellItsScreenBackUntouched) {
  const AlternateCase& row = GetParam();
  Directory directory;
  for (int i = 0; i < 40; ++i) {
    std::ofstream(directory.path() + "/file" + std::to_string(i)) << "x";
  }
  PtyTerminal terminal;
  const std::string shell = DrawShellScreen(terminal);
  const VTermPos cursor = terminal.Cursor();
  bool search =
      row.ending == Ending::kSearchToTheEnd || row.ending == Ending::kReport;
  std::vector<std::string> arguments = {Kestrova()};
  if (search) arguments.push_back("/S");
  terminal.StartAsJob(
      arguments,
      {row.ending == Ending::kReport ? "COMSPEC=/nonexistent" : "COMSPEC"});
  pid_t kestrova = terminal.job();
  ASSERT_TRUE(terminal.WaitForText(search ? kPrompt : "Press any key"));
  EXPECT_TRUE(terminal.OnAlternateScreen());
  if (row.ending == Ending::kSuspendFirst) {
    const std::string title = terminal.Text();
    terminal.Type("\x1a");
    ASSERT_TRUE(
        terminal.WaitUntil([&] { return ProcessState(kestrova) == 'T'; }));
    terminal.ReadAll();
    EXPECT_EQ(terminal.Text(), shell);
    kill(kestrova, SIGCONT);
    EXPECT_TRUE(terminal.WaitUntil([&] { return terminal.Text() == title; }))
        << terminal.Text();
  }
  if (search) terminal.Type(directory.path() + "\r");
  if (row.ending == Ending::kSignal) {
    kill(kestrova, SIGTERM);
    EXPECT_EQ(terminal.WaitForExit(), row.exitCode);
  } else {
    EXPECT_EQ(terminal.PressUntilExit("x"), row.exitCode) << terminal.Text();
  }
  EXPECT_FALSE(terminal.OnAlternateScreen());
  EXPECT_EQ(terminal.LinesScrolledOff(), 0);
  ExpectTerminalGivenBack(terminal);
  std::string now = terminal.Text();
  EXPECT_EQ(now.substr(0, shell.find("$ kestrova")),
            shell.substr(0, shell.find("$ kestrova")));
  if (*row.leftOnTheShellScreen == 0) {
    EXPECT_EQ(now, shell);
    EXPECT_EQ(terminal.Cursor().row, cursor.row);
    EXPECT_EQ(terminal.Cursor().col, cursor.col);
  } else {
    EXPECT_TRUE(Contains(terminal.Joined(), row.leftOnTheShellScreen)) << now;
  }
}

INSTANTIATE_TEST_SUITE_P(Host, AlternateScreen,
                         ::testing::ValuesIn(kAlternateCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

// KESTROVA_SCREEN=shell keeps the DOS way: the shell's own screen, with the
// last screen in view; an unknown value is refused before anything is
// drawn.
TEST(AlternateScreen, TheSettingChoosesTheShellsScreenOrIsRefused) {
  PtyTerminal onShell;
  DrawShellScreen(onShell);
  onShell.Start({Kestrova(), "/S"}, {"KESTROVA_SCREEN=shell", "COMSPEC"});
  ASSERT_TRUE(onShell.WaitForText(kPrompt));
  onShell.Type("\x03");
  EXPECT_EQ(onShell.PressUntilExit("x"), 1);
  EXPECT_FALSE(onShell.AlternateScreenSeen());
  EXPECT_TRUE(Contains(onShell.Text(), kPrompt + "*Break*")) << onShell.Text();
  EXPECT_TRUE(Contains(onShell.Text(), "shell line 10")) << onShell.Text();

  PtyTerminal refused;
  refused.Start({Kestrova()}, {"KESTROVA_SCREEN=main\x1b[2J"});
  EXPECT_EQ(refused.WaitForExit(), 1);
  EXPECT_TRUE(Contains(refused.Joined(),
                       "KESTROVA_SCREEN may be \"alternate\" or \"shell\", "
                       "not \"main?[2J\""))
      << refused.Text();
  EXPECT_EQ(refused.Received().find('\x1b'), std::string::npos);
}

// The PC screen holds 255 columns at most; the program's clears clear the
// whole terminal all the same.
TEST(WideTerminal, EndsBlankPastTheLastColumnThatAPcHolds) {
  PtyTerminal terminal(300, 30);
  std::string script =
      "i=0; while [ $i -lt 29 ]; do printf '%0300d'; i=$((i+1)); "
      "done; exec " +
      Kestrova();
  terminal.Start({"/bin/sh", "-c", script}, {"KESTROVA_SCREEN=shell"});
  ASSERT_TRUE(terminal.WaitUntil([&] { return TitleDrawn(terminal); }));
  terminal.Type("q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(terminal.Text().find_first_not_of(" \n"), std::string::npos)
      << terminal.Text();
  ExpectDefaultColoursEverywhere(terminal);
}

}  // namespace
}  // namespace host_test
