// kestrova.exe and kcommand.exe under Wine, on a pseudo-terminal read back
// through libvterm. Wine's console draws its screen buffer on the
// terminal, starting from a blank screen with the cursor at the top left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_helpers.h"
#include "pty_terminal.h"
#include "title_screen_expected.h"
#include "wine_prefix.h"

namespace windows_test {
namespace {

using host_test::Between;
using host_test::Contains;
using host_test::kPrompt;
using host_test::PtyTerminal;
using host_test::TitleScreenDifference;

// Wine's console draws attribute 07h in the terminal's default colours.
constexpr host_test::Colours kLightGreyOnBlack = {-1, -1, false};

const std::string kFiles = "C:\\files";

// The text from `from` to the end.
std::string From(const std::string& text, const std::string& from) {
  size_t start = text.find(from);
  return start == std::string::npos ? "" : text.substr(start);
}

// What the guard said, on the row where it begins.
std::string GuardSays(const PtyTerminal& terminal) {
  std::string row = From(terminal.Text(), "console ");
  row = row.substr(0, row.find('\n'));
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Wine's console takes the terminal's input raw only once a program asks
// for keys; what is typed before that is cooked by the terminal (echoed,
// Enter as a line feed). So keys wait for the raw terminal.
void Type(PtyTerminal& terminal, const std::string& keys) {
  ASSERT_TRUE(terminal.WaitUntil(
      [&] { return (terminal.Settings().c_lflag & ICANON) == 0; }));
  terminal.Type(keys);
}

// Runs kestrova.exe (or another program of C:\kestrova) under the guard
// that tells whether it left the console as found.
void StartGuarded(PtyTerminal& terminal,
                  const std::vector<std::string>& settings,
                  const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {Installed("console_guard.exe")};
  command.insert(command.end(), settings.begin(), settings.end());
  command.insert(command.end(), arguments.begin(), arguments.end());
  StartWine(terminal, command);
}

// Starts kestrova.exe /S under the guard, with the recorder as its
// interpreter, which appends each command line it gets to C:\commands.txt;
// that file's path here.
std::string StartRecordedSearch(PtyTerminal& terminal) {
  std::string record = DriveC() + "/commands.txt";
  std::remove(record.c_str());
  StartWine(
      terminal,
      {Installed("console_guard.exe"), "COMSPEC=" + Installed("recorder.exe"),
       Installed("kestrova.exe"), "/S"},
      {"KESTROVA_RECORD=C:\\commands.txt"});
  return record;
}

// ---- The title screen -------------------------------------------------------

TEST(TitleScreen, DrawsTheLayoutInLightGreyAndEndsOnAKey) {
  PtyTerminal terminal;
  StartWine(terminal, {Installed("kestrova.exe")});
  // The screen arrives in several reads: wait for all of it.
  EXPECT_TRUE(terminal.WaitUntil([&] {
    return TitleScreenDifference(terminal, kLightGreyOnBlack).empty();
  })) << TitleScreenDifference(terminal, kLightGreyOnBlack);
  Type(terminal, "q");
  EXPECT_EQ(terminal.WaitForExit(), 0);
}

// ---- The nine command lines, as CreateProcessW hands them over
// ----------------

struct Typed {
  const char* name;
  std::string keys;       // as typed, before Enter
  std::string directory;  // the line they make
};

const Typed kTyped[] = {
    {"nothing", "", ""},
    // One word of data for cmd.exe: in quotation marks, without the blanks
    // around it and the quotation marks typed, which no Windows name holds.
    {"blanks at both ends", " C:\\My Docs\\work ", "\"C:\\My Docs\\work\""},
    {"lower case, commas and quotes", "c:\\a,b \"q\" d", "\"c:\\a,b q d\""},
    // Past DOS's tail: the line editor's 255 characters, the rest refused.
    {"255 characters, the longest", "C:\\" + std::string(260, 'x'),
     "\"C:\\" + std::string(252, 'x') + "\""},
    // Backspace, then the cursor moved left and a letter put before the d.
    {"edited with Backspace and Left",
     "abX\x7f"
     "d\x1b[Dc",
     "\"abcd\""},
};

void PrintTo(const Typed& typed, std::ostream* out) { *out << typed.name; }

class CommandLines : public ::testing::TestWithParam<Typed> {};

TEST_P(CommandLines, ReachTheInterpreterAsOneWordOfData) {
  const std::string& directory = GetParam().directory;
  PtyTerminal terminal;
  const std::string record = StartRecordedSearch(terminal);
  ASSERT_TRUE(terminal.WaitForText("Enter full")) << terminal.Text();
  Type(terminal, GetParam().keys + "\r");
  ASSERT_TRUE(terminal.WaitForText("console ")) << terminal.Text();
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(GuardSays(terminal), "console as found");
  const std::string interpreter = Installed("recorder.exe") + " /C ";
  const std::string pause = interpreter + "PAUSE > NUL\n";
  std::string expected;
  for (const char* prefix :
       {"DIR/A:H/P ", "DIR/A:S/P ", "DIR/A:R/P ", "DIR/A/P "}) {
    expected += pause + interpreter + prefix + directory + "\n";
  }
  expected += pause;
  EXPECT_EQ(ReadWhole(record), expected);
}

INSTANTIATE_TEST_SUITE_P(Windows, CommandLines, ::testing::ValuesIn(kTyped));

// A character goes in as its code page 437 byte, or is refused with the
// console's bell: one that code page 437 lacks, or one of the glyphs it
// shows in its control slots, which must never act as a control key (the
// heart is 03h, Ctrl-C).
struct TypedCharacter {
  const char* name;
  std::string typed;  // between an 'a' and a 'b' at the prompt
  std::string line;   // the line shown and handed on
  bool bell;
};

const TypedCharacter kTypedCharacters[] = {
    {"e acute, in code page 437", "\xC3\xA9", "a\xC3\xA9" "b", false},
    {"heart, no Ctrl-C", "\xE2\x99\xA5", "ab", true},
    {"outside code page 437", "\xE6\xBC\xA2\xE2\x82\xAC", "ab", true},
    {"outside the first plane", "\xF0\x9F\x98\x80", "ab", true},
};

void PrintTo(const TypedCharacter& row, std::ostream* out) { *out << row.name; }

class TypedCharacters : public ::testing::TestWithParam<TypedCharacter> {};

TEST_P(TypedCharacters, GoInAsTheirByteOrAreRefusedWithTheBell) {
  const TypedCharacter& row = GetParam();
  PtyTerminal terminal;
  const std::string record = StartRecordedSearch(terminal);
  ASSERT_TRUE(terminal.WaitForText("Enter full")) << terminal.Text();
  size_t before = terminal.BytesReceived();
  Type(terminal, "a" + row.typed + "b");
  ASSERT_TRUE(terminal.WaitForText("WORK): " + row.line + " "))
      << terminal.Text();
  std::string drawn = terminal.Received().substr(before);
  EXPECT_EQ(drawn.find('\a') != std::string::npos, row.bell);
  Type(terminal, "\r");
  ASSERT_TRUE(terminal.WaitForText("console ")) << terminal.Text();
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_TRUE(
      Contains(ReadWhole(record), " /C DIR/A:H/P \"" + row.line + "\"\n"))
      << ReadWhole(record);
}

INSTANTIATE_TEST_SUITE_P(Windows, TypedCharacters,
                         ::testing::ValuesIn(kTypedCharacters));

// Redirected input is read in the console's input code page. In a
// double-byte one (932 here) a character is two bytes, the second of which
// may look like ASCII: katakana so is 83h 5Ch, and 5Ch is a backslash. Code
// page 437 lacks it, so the whole character is dropped, never half of it
// taken as a backslash. A lead byte that no second byte follows (here the
// CR) is dropped alone, and the CR still ends the line.
TEST(CommandLines, ADoubleByteCharacterInRedirectedInputIsTakenWhole) {
  std::string record = DriveC() + "/commands.txt";
  std::remove(record.c_str());
  std::string input = DriveC() + "/typed.txt";
  std::ofstream(input, std::ios::binary) << "C:\\\x83\x5Cx\x83\r";
  PtyTerminal terminal;
  terminal.Start({"/bin/sh", "-c",
                  "exec /usr/bin/wine 'C:\\kestrova\\console_guard.exe' "
                  "'COMSPEC=C:\\kestrova\\recorder.exe' CP=932 "
                  "'C:\\kestrova\\kestrova.exe' /S < '" +
                      input + "'"},
                 WineEnvironment({"KESTROVA_RECORD=C:\\commands.txt"}));
  ASSERT_TRUE(terminal.WaitForText("console ")) << terminal.Text();
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(GuardSays(terminal), "console as found") << terminal.Text();
  std::string recorded = ReadWhole(record);
  EXPECT_TRUE(Contains(recorded, " /C DIR/A:H/P \"C:\\x\"\n")) << recorded;
}

// ---- kcommand.exe's attribute filters
// ------------------------------------------

struct Filter {
  const char* switches;
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
};

const Filter kFilters[] = {
    {"/A:H", {"hidden"}, {"system", "readonly", "plain", "sub"}},
    {"/A:S", {"system"}, {"hidden", "readonly", "plain", "sub"}},
    {"/A:R", {"readonly"}, {"hidden", "system", "plain", "sub"}},
    {"/A:-H", {"system", "readonly", "plain", "sub"}, {"hidden"}},
    {"/A:HS", {}, {"hidden", "system", "readonly", "plain", "sub"}},
    {"", {"readonly", "plain", "sub"}, {"hidden", "system"}},
    {"/A", {"hidden", "system", "readonly", "plain", "sub"}, {}},
};

void PrintTo(const Filter& filter, std::ostream* out) {
  *out << "DIR" << filter.switches;
}

class AttributeFilters : public ::testing::TestWithParam<Filter> {};

TEST_P(AttributeFilters, ListTheEntriesMarkedWithAttrib) {
  const Filter& filter = GetParam();
  PtyTerminal terminal;
  StartWine(terminal, {Installed("kcommand.exe"), "/C",
                       std::string("DIR") + filter.switches, kFiles});
  // As cmd.exe sets ERRORLEVEL: 1 when nothing was listed.
  EXPECT_EQ(terminal.WaitForExit(), filter.shown.empty() ? 1 : 0);
  std::string listing = terminal.Text();
  EXPECT_TRUE(Contains(listing, " Directory of C:\\files")) << listing;
  for (const std::string& name : filter.shown) {
    EXPECT_TRUE(Contains(listing, name)) << name << " in\n" << listing;
  }
  for (const std::string& name : filter.notShown) {
    EXPECT_FALSE(Contains(listing, name)) << name << " in\n" << listing;
  }
  EXPECT_TRUE(Contains(listing,
                       filter.shown.empty() ? "File Not Found" : " bytes free"))
      << listing;
}

INSTANTIATE_TEST_SUITE_P(Windows, AttributeFilters,
                         ::testing::ValuesIn(kFilters));

// The line after /C as cmd.exe takes it, also as one quoted argument (Wine
// quotes an argument with blanks), and the exit code as cmd.exe sets
// ERRORLEVEL: 0 when DIR listed something.
struct RunLine {
  std::vector<std::string> arguments;  // after kcommand.exe
  int exitCode;
  const char* shown;
};

// clang-format off
const RunLine kRunLines[] = {
    {{"/C", "DIR /A:H " + kFiles}, 0, "hidden.txt"},
    {{"/C", "DIR/A:H", kFiles}, 0, "hidden.txt"},
    {{"/C", "DIR /A:HS " + kFiles}, 1, "File Not Found"},
    {{"/C", "DIR C:\\nowhere"}, 1, "File Not Found"},
    {{"/C", "DIR C:\\nowhere\\deeper"}, 1,
     "Path not found - C:\\nowhere\\deeper"},
    {{"/C", "COPY a b"}, 1, "Bad command or file name - COPY"},
};
// clang-format on

void PrintTo(const RunLine& run, std::ostream* out) {
  for (const std::string& each : run.arguments) *out << each << ' ';
}

class RunLines : public ::testing::TestWithParam<RunLine> {};

TEST_P(RunLines, AreTakenAsCmdTakesThemWithItsExitCode) {
  std::vector<std::string> command = {Installed("kcommand.exe")};
  command.insert(command.end(), GetParam().arguments.begin(),
                 GetParam().arguments.end());
  std::string output;
  EXPECT_EQ(RunWine(command, &output), GetParam().exitCode) << output;
  EXPECT_TRUE(Contains(output, GetParam().shown)) << output;
}

INSTANTIATE_TEST_SUITE_P(Windows, RunLines, ::testing::ValuesIn(kRunLines));

// DIR /P fills the console window, whatever its height, then waits.
class Paging : public ::testing::TestWithParam<int> {};

TEST_P(Paging, PausesWhenTheConsoleWindowIsFull) {
  const int rows = GetParam();
  PtyTerminal terminal(80, rows);
  StartWine(terminal, {Installed("kcommand.exe"), "/C", "DIR/P", "C:\\many"});
  ASSERT_TRUE(terminal.WaitForText("Press any key to continue . . ."))
      << terminal.Text();
  EXPECT_TRUE(Contains(terminal.Row(rows), "Press any key to continue"))
      << terminal.Text();
  EXPECT_FALSE(Contains(terminal.Text(), " bytes free")) << terminal.Text();
  EXPECT_EQ(terminal.PressUntilExit("k"), 0);
  EXPECT_TRUE(Contains(terminal.Text(), " bytes free")) << terminal.Text();
}

INSTANTIATE_TEST_SUITE_P(Windows, Paging, ::testing::Values(25, 40));

// Redirected, names are in the console's code page (437 here), and what it
// lacks is '?', never a look-alike: a fullwidth backslash must not become
// a path separator, nor A macron a plain A.
TEST(Names, RedirectedAreInTheCodePageWithAQuestionMarkForWhatItLacks) {
  std::string output;
  ASSERT_EQ(
      RunWine({Installed("kcommand.exe"), "/C", "DIR", "C:\\names"}, &output),
      0);
  EXPECT_TRUE(Contains(output, "  \x82-in.txt\r\n")) << output;
  EXPECT_TRUE(Contains(output, "  ?-lacked.txt\r\n")) << output;
  EXPECT_FALSE(Contains(output, "A-lacked.txt")) << output;
  EXPECT_FALSE(Contains(output, "\\-lacked.txt")) << output;
}

// ---- Search mode through kcommand.exe, COMSPEC from the registry
// ---------------

struct Listing {
  const char* announcement;
  const char* next;  // what follows the listing
  std::vector<std::string> shown;
  std::vector<std::string> notShown;
};

const Listing kListings[] = {
    {"Press a key for hidden file list...",
     "Press a key for system file list...",
     {"hidden"},
     {"system", "readonly", "plain"}},
    {"Press a key for system file list...",
     "Press a key for read-only file list...",
     {"system"},
     {"hidden", "readonly", "plain"}},
    {"Press a key for read-only file list...",
     "Press a key for ALL files list...",
     {"readonly"},
     {"hidden", "system", "plain"}},
    {"Press a key for ALL files list...",
     "Press a key to continue...",
     {"hidden", "system", "readonly", "plain"},
     {}},
};

TEST(SearchMode, WaitsForAKeyBeforeEachListingOfKcommand) {
  PtyTerminal terminal;
  StartWine(terminal, {Installed("kestrova.exe"), "/S"});
  ASSERT_TRUE(terminal.WaitForText(kPrompt)) << terminal.Text();
  Type(terminal, kFiles + "\r");
  for (const Listing& listing : kListings) {
    ASSERT_TRUE(terminal.WaitForText(listing.announcement)) << terminal.Text();
    // The interpreter's PAUSE holds the listing back until the key.
    EXPECT_FALSE(
        Contains(From(terminal.Text(), listing.announcement), "Directory of"))
        << terminal.Text();
    Type(terminal, "k");
    ASSERT_TRUE(terminal.WaitForText(listing.next)) << terminal.Text();
    // A long listing may have scrolled its announcement away.
    std::string text = terminal.Text();
    std::string shown = Contains(text, listing.announcement)
                            ? Between(text, listing.announcement, listing.next)
                            : text.substr(0, text.find(listing.next));
    for (const std::string& name : listing.shown) {
      EXPECT_TRUE(Contains(shown, name)) << name << " in\n" << shown;
    }
    for (const std::string& name : listing.notShown) {
      EXPECT_FALSE(Contains(shown, name)) << name << " in\n" << shown;
    }
  }
  Type(terminal, "k");
  EXPECT_EQ(terminal.WaitForExit(), 0);
}

// cmd.exe takes the redirections out of a command line but keeps the blank
// before them, so that the tail is "/S ": still the search.
TEST(SearchMode, TheBlankThatCmdLeavesBeforeARedirectionStillSearches) {
  std::ofstream(DriveC() + "/typed.txt", std::ios::binary) << kFiles << "\r";
  std::string output;
  EXPECT_EQ(RunWine({"cmd", "/c",
                     "C:\\kestrova\\kestrova.exe /S < C:\\typed.txt > "
                     "C:\\blank.txt"},
                    &output),
            0)
      << output;
  std::string written = ReadWhole(DriveC() + "/blank.txt");
  EXPECT_TRUE(Contains(written, kPrompt)) << written;
  EXPECT_TRUE(Contains(written, "hidden.txt")) << written;
}

// Keys typed with the folder, ahead of the interpreter, wait for it as they
// would in a PC's BIOS: its five PAUSEs take one each.
TEST(SearchMode, KeysTypedAheadReachTheInterpreter) {
  PtyTerminal terminal;
  StartGuarded(terminal, {}, {Installed("kestrova.exe"), "/S"});
  ASSERT_TRUE(terminal.WaitForText(kPrompt)) << terminal.Text();
  Type(terminal, kFiles + "\rabcde");
  EXPECT_EQ(terminal.WaitForExit(), 0) << terminal.Text();
  EXPECT_EQ(GuardSays(terminal), "console as found");
}

// ---- A console that fills: each announcement on a line of its own
// --------------

// A row without its trailing blanks.
std::string Trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// `text` begins a row and the row above it ends with `above`.
bool OnItsOwnLine(const PtyTerminal& terminal, const std::string& text,
                  const std::string& above) {
  for (int row = 2; row <= terminal.rows(); ++row) {
    std::string line = Trimmed(terminal.Row(row));
    std::string before = Trimmed(terminal.Row(row - 1));
    if (line.rfind(text, 0) == 0 && before.size() >= above.size() &&
        before.compare(before.size() - above.size(), above.size(), above) ==
            0) {
      return true;
    }
  }
  return false;
}

struct Sight {
  std::string awaited;
  const char* above;  // how the row above it ends; null: not looked at
  std::string typed;
};

struct FullConsole {
  const char* name;
  std::vector<std::string> settings;  // the guard's
  std::vector<Sight> sights;
};

constexpr const char* kBytesFree = " bytes free";

// A search of C:\files whose prompt comes below a row ending with
// `abovePrompt`: each listing ends with the bytes free.
std::vector<Sight> SearchOfFiles(const char* abovePrompt) {
  return {{kPrompt, abovePrompt, kFiles + "\r"},
          {"Press a key for hidden file list...", "C:\\files", "k"},
          {"Press a key for system file list...", kBytesFree, "k"},
          {"Press a key for read-only file list...", kBytesFree, "k"},
          {"Press a key for ALL files list...", kBytesFree, "k"},
          {"Press a key to continue...", kBytesFree, "k"}};
}

// clang-format off
const FullConsole kFullConsoles[] = {
    {"listings that pass the bottom", {},
     SearchOfFiles("The user's own line.")},
    {"a start on the last row of a full console", {"FILL=30"},
     SearchOfFiles("line 30")},
    {"Ctrl-C at the interpreter's page prompt", {},
     {{kPrompt, nullptr, "C:\\many\r"},
      {"Press a key for hidden file list...", nullptr, "k"},
      {"Press a key for system file list...", "File Not Found", "k"},
      {"Press a key for read-only file list...", "File Not Found", "k"},
      {"Press a key for ALL files list...", "File Not Found", "k"},
      {"Press any key to continue . . .", nullptr, "\x03"},
      {"Press a key to continue...", "Press any key to continue . . .^C",
       "k"}}},
};
// clang-format on

void PrintTo(const FullConsole& run, std::ostream* out) { *out << run.name; }

class FullConsoles : public ::testing::TestWithParam<FullConsole> {};

TEST_P(FullConsoles, ShowEachAnnouncementOnALineOfItsOwn) {
  PtyTerminal terminal;
  StartGuarded(terminal, GetParam().settings,
               {Installed("kestrova.exe"), "/S"});
  for (const Sight& sight : GetParam().sights) {
    ASSERT_TRUE(terminal.WaitForText(sight.awaited)) << terminal.Text();
    if (sight.above != nullptr) {
      EXPECT_TRUE(terminal.WaitUntil([&] {
        return OnItsOwnLine(terminal, sight.awaited, sight.above);
      })) << sight.awaited
          << " below a row ending with " << sight.above << " in\n"
          << terminal.Text();
    }
    Type(terminal, sight.typed);
  }
  EXPECT_EQ(terminal.WaitForExit(), 0);
  EXPECT_EQ(GuardSays(terminal), "console as found");
}

INSTANTIATE_TEST_SUITE_P(Windows, FullConsoles,
                         ::testing::ValuesIn(kFullConsoles));

// Wine's own cmd.exe lists with DIR /A:H /P; standard output goes to a
// file, which the interpreter's listings follow too, while its PAUSE waits
// for keys on the console.
// What a search of `typed` with Wine's cmd.exe wrote.
std::string SearchWithWineCmd(const std::string& typed) {
  std::string output = DriveC() + "/search.txt";
  PtyTerminal terminal;
  terminal.Start({"/bin/sh", "-c",
                  "exec /usr/bin/wine 'C:\\kestrova\\console_guard.exe' "
                  "'COMSPEC=C:\\windows\\system32\\cmd.exe' "
                  "'C:\\kestrova\\kestrova.exe' /S > '" +
                      output + "'"},
                 WineEnvironment({}));
  // The prompt goes to the file; the typed line is read from the console.
  EXPECT_TRUE(
      terminal.WaitUntil([&] { return Contains(ReadWhole(output), kPrompt); }));
  Type(terminal, typed + "\r");
  EXPECT_EQ(terminal.PressUntilExit("k"), 0);
  EXPECT_EQ(GuardSays(terminal), "console as found");
  return ReadWhole(output);
}

TEST(SearchMode, WineCmdListsTheHiddenFileIntoRedirectedOutput) {
  std::string written = SearchWithWineCmd(kFiles);
  std::string hidden = Between(written, "Press a key for hidden file list...",
                               "Press a key for system file list...");
  EXPECT_TRUE(Contains(hidden, "hidden.txt")) << written;
  EXPECT_FALSE(Contains(hidden, "system.txt")) << written;
  EXPECT_TRUE(Contains(written, "Press a key to continue...\r\n")) << written;
}

// The typed folder is data for cmd.exe: each of & | < > ^ ( ) % is part of
// the name, never an operator, an escape or a variable. Wine's own DIR
// lists a folder whose name holds % as the entry it is, not what it holds.
struct CmdFolder {
  std::string typed;
  const char* shown;     // in the listings; null for none
  const char* notShown;  // what the line run as commands would list
  const char* notMade;   // the file it would write, in C:
};

// clang-format off
const CmdFolder kCmdFolders[] = {
    {"C:\\R&D", "Directory of C:\\R&D\r\n", nullptr, nullptr},
    {"C:\\a^b", "Directory of C:\\a^b\r\n", nullptr, nullptr},
    {"C:\\(x)", "Directory of C:\\(x)\r\n", nullptr, nullptr},
    {"C:\\50%", " 50%\r\n", nullptr, nullptr},
    {"C:\\%windir%", " %windir%\r\n", nullptr, nullptr},
    {kFiles + " & echo chained> C:\\chained.txt", nullptr, nullptr,
     "chained.txt"},
    {kFiles + " > C:\\redirected.txt", nullptr, nullptr, "redirected.txt"},
    {kFiles + " | echo piped> C:\\piped.txt", nullptr, nullptr, "piped.txt"},
    {kFiles + " < C:\\files\\hidden.txt", nullptr, "plain name.txt", nullptr},
};
// clang-format on

void PrintTo(const CmdFolder& folder, std::ostream* out) {
  *out << folder.typed;
}

class CmdFolders : public ::testing::TestWithParam<CmdFolder> {};

TEST_P(CmdFolders, AreDataForCmd) {
  const CmdFolder& folder = GetParam();
  const std::string written = SearchWithWineCmd(folder.typed);
  EXPECT_TRUE(Contains(written, "Press a key to continue...\r\n")) << written;
  if (folder.shown != nullptr) {
    EXPECT_TRUE(Contains(written, folder.shown)) << written;
  }
  if (folder.notShown != nullptr) {
    EXPECT_FALSE(Contains(written, folder.notShown)) << written;
  }
  if (folder.notMade != nullptr) {
    std::ifstream made(DriveC() + "/" + folder.notMade);
    EXPECT_FALSE(made.good()) << folder.notMade << " made; " << written;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, CmdFolders, ::testing::ValuesIn(kCmdFolders));

// ---- Options as GNU programs answer them
// ------------------------------------------------

TEST(Options, HelpAndVersionAnswerOnStandardOutput) {
  for (std::string option : {"--help", "-h", "--version"}) {
    std::string output;
    EXPECT_EQ(RunWine({Installed("kestrova.exe"), option}, &output), 0)
        << option;
    const char* answer =
        option == "--version" ? "kestrova 1." : "Usage: kestrova [/S]\r\n";
    EXPECT_EQ(output.rfind(answer, 0), 0u) << option << ": " << output;
  }
}

// ---- A standard output that fails
// -----------------------------------------------

// A full disk is reported on standard error; a pipe that nobody reads any
// more ends the run quietly. Either way the exit code is 1.
TEST(StandardOutput, FailingEndsTheRunWithExitCode1) {
  struct Case {
    const char* name;
    std::vector<std::string> program;
    bool closedPipe;  // else /dev/full
    const char* reported;
  };
  // clang-format off
  const Case cases[] = {
      {"kestrova into a full disk", {Installed("kestrova.exe")}, false,
       "Disk full in module KESTROVA at address "},
      {"kestrova into a closed pipe", {Installed("kestrova.exe")}, true, ""},
      {"kcommand into a full disk",
       {Installed("kcommand.exe"), "/C", "DIR", kFiles}, false, "Disk full"},
      {"kcommand into a closed pipe",
       {Installed("kcommand.exe"), "/C", "DIR", kFiles}, true, ""},
  };
  // clang-format on
  for (const Case& each : cases) {
    int output = -1;
    int pipeEnds[2] = {-1, -1};
    if (each.closedPipe) {
      ASSERT_EQ(pipe(pipeEnds), 0);
      close(pipeEnds[0]);
      output = pipeEnds[1];
    } else {
      output = open("/dev/full", O_WRONLY);
    }
    std::vector<std::string> command = {"/usr/bin/wine"};
    command.insert(command.end(), each.program.begin(), each.program.end());
    std::string errors;
    EXPECT_EQ(host_test::RunDetached(command, "x", output, errors,
                                     WineEnvironment({})),
              1)
        << each.name;
    close(output);
    host_test::ExpectStandardError(errors, each.reported, each.name);
  }
}

// ---- Every way out leaves the console as found
// ----------------------------------

// Keys typed once a text is on the screen.
struct Step {
  std::string awaited;
  std::string typed;
};

struct WayOut {
  const char* name;
  std::vector<std::string> settings;  // the guard's: COMSPEC=value
  std::vector<std::string> arguments;
  std::vector<Step> steps;
  const char* report;  // on the screen before "Hit any key"; null for none
  const char* guardSays;
  int exitCode;
};

// clang-format off
const WayOut kWaysOut[] = {
    // name, guard settings, arguments, steps, report, guard says, exit code
    {"a key at the title screen", {}, {}, {{"Press any key", "x"}},
     nullptr, "console as found", 0},
    {"F1 at the title screen", {}, {}, {{"Press any key", "\x1bOP"}},
     nullptr, "console as found", 0},
    {"Ctrl-C at the directory prompt", {}, {"/S"},
     {{"Enter full", "abc"}, {"WORK): abc", "\x03"}},
     "WORK): abc*Break*", "console as found, text added", 1},
    {"an interpreter that cannot start", {"COMSPEC=C:\\nowhere\\cmd.exe"},
     {"/S"}, {{"Enter full", "C:\\\r"}},
     "Illegal function call in module KESTROVA",
     "console as found, text added", 1},
};
// clang-format on

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class WaysOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(WaysOut, LeaveTheConsoleAsFound) {
  const WayOut& way = GetParam();
  PtyTerminal terminal;
  std::vector<std::string> arguments = {Installed("kestrova.exe")};
  arguments.insert(arguments.end(), way.arguments.begin(), way.arguments.end());
  StartGuarded(terminal, way.settings, arguments);
  for (const Step& step : way.steps) {
    ASSERT_TRUE(terminal.WaitForText(step.awaited)) << terminal.Text();
    Type(terminal, step.typed);
  }
  if (way.report != nullptr) {
    ASSERT_TRUE(terminal.WaitForText("Hit any key to return to system"))
        << terminal.Text();
    EXPECT_TRUE(Contains(terminal.Text(), way.report)) << terminal.Text();
  }
  // The report's key wait discards keys typed before it begins.
  int exitCode = way.report != nullptr ? terminal.PressUntilExit("x")
                                       : terminal.WaitForExit();
  EXPECT_EQ(exitCode, way.exitCode);
  EXPECT_EQ(GuardSays(terminal), way.guardSays) << terminal.Text();
  EXPECT_TRUE(terminal.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Windows, WaysOut, ::testing::ValuesIn(kWaysOut));

}  // namespace
}  // namespace windows_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new windows_test::WinePrefix);
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new windows_test::EndWhatFailedCasesLeft);
  return RUN_ALL_TESTS();
}
