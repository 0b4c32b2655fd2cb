// The command lines kcommand accepts and refuses, read without a machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "shell/command_line.h"

namespace shell {
namespace {

// A word that starts with a slash may be a switch or a path here: "DIR /home" yields the path
// /home, while "DIR x /P" sets pausePerScreen.
constexpr SlashWords kLinux = SlashWords::kSwitchesOrPaths;
// With this value the same "DIR /home" is refused with kInvalidSwitch. A closing quote ends the
// path too: in "C:\MY DIR"/a the /a is a switch, where kLinux reads "my dir"/P as the one path my
// dir/P.
constexpr SlashWords kDos = SlashWords::kAlwaysSwitches;

// The parsed command points into the line, so the line must outlive it.
ParsedCommand Parse(std::string_view line, SlashWords slashWords = kLinux) {
  ParsedCommand parsed;
  ParseCommandLine(ByteView(line.data(), line.size()), slashWords, parsed);
  return parsed;
}

// One line and all that parsing it must yield. The filter is two masks, attributes an entry must
// have and attributes it must not: "/A:H-S" requires kHidden and excludes kSystem, the minus
// applying to the letter after it. Without /A the filter is kFilterWithoutA, with a bare /A or /A:
// it is kFilterEverything, and of two /A switches the last one replaces the first.
struct AcceptedCase {
  const char* line;
  SlashWords slashWords;
  Command command;
  const char* path;
  AttributeFilter filter;
  bool pausePerScreen;
  bool quiet;
};

// What the viewer sends, and the forms a user types.
const AcceptedCase kAccepted[] = {
    // line                         machine command    path  filter  /P  quiet
    {"", kLinux, Command::kNothing, "", kFilterWithoutA, false, false},
    {"   ", kLinux, Command::kNothing, "", kFilterWithoutA, false, false},
    {"PAUSE > NUL", kLinux, Command::kPause, "", kFilterWithoutA, false, true},
    {"PAUSE>NUL", kLinux, Command::kPause, "", kFilterWithoutA, false, true},
    {"PAUSE >NUL", kLinux, Command::kPause, "", kFilterWithoutA, false, true},
    {"pause > nul", kLinux, Command::kPause, "", kFilterWithoutA, false, true},
    {" PAUSE> Nul ", kDos, Command::kPause, "", kFilterWithoutA, false, true},
    {"PAUSE", kLinux, Command::kPause, "", kFilterWithoutA, false, false},
    {"DIR/A:H/P /home/me/work",
     kLinux,
     Command::kDir,
     "/home/me/work",
     {kHidden, 0},
     true,
     false},
    {"DIR/A:S/P ", kLinux, Command::kDir, "", {kSystem, 0}, true, false},
    {"DIR/A:R/P x", kLinux, Command::kDir, "x", {kReadOnly, 0}, true, false},
    {"DIR/A/P x", kLinux, Command::kDir, "x", kFilterEverything, true, false},
    {"DIR /A:H /P x", kLinux, Command::kDir, "x", {kHidden, 0}, true, false},
    {"dir/a:h/p x", kLinux, Command::kDir, "x", {kHidden, 0}, true, false},
    {"DIR x /P", kLinux, Command::kDir, "x", kFilterWithoutA, true, false},
    {"DIR", kLinux, Command::kDir, "", kFilterWithoutA, false, false},
    {"DIR /ahs",
     kLinux,
     Command::kDir,
     "",
     {kHidden | kSystem, 0},
     false,
     false},
    {"DIR /A:-D", kLinux, Command::kDir, "", {0, kDirectory}, false, false},
    {"DIR /A:H-S", kLinux, Command::kDir, "", {kHidden, kSystem}, false, false},
    {"DIR /A:", kLinux, Command::kDir, "", kFilterEverything, false, false},
    {"DIR /A:R /A:H", kLinux, Command::kDir, "", {kHidden, 0}, false, false},
    {"DIR /A:rdA",
     kLinux,
     Command::kDir,
     "",
     {kReadOnly | kDirectory | kArchive, 0},
     false,
     false},
    {"DIR \"my dir\"/P", kLinux, Command::kDir, "my dir/P", kFilterWithoutA,
     false, false},
    {"DIR \"/p\"", kLinux, Command::kDir, "/p", kFilterWithoutA, false, false},
    {"DIR \"a|b;c&d>e\"", kLinux, Command::kDir, "a|b;c&d>e", kFilterWithoutA,
     false, false},
    {"DIR /home", kLinux, Command::kDir, "/home", kFilterWithoutA, false,
     false},
    {"DIR /", kLinux, Command::kDir, "/", kFilterWithoutA, false, false},
    {"DIR /p/", kLinux, Command::kDir, "/p/", kFilterWithoutA, false, false},
    {"DIR /tmp/*.txt /a", kLinux, Command::kDir, "/tmp/*.txt",
     kFilterEverything, false, false},
    {"DIR C:\\MYDOCS\\WORK", kLinux, Command::kDir, "C:\\MYDOCS\\WORK",
     kFilterWithoutA, false, false},
    // On DOS a slash always starts a switch, even glued to the path.
    {"DIR C:\\DOS/P", kDos, Command::kDir, "C:\\DOS", kFilterWithoutA, true,
     false},
    {"DIR/A:H/P C:\\MYDOCS\\WORK",
     kDos,
     Command::kDir,
     "C:\\MYDOCS\\WORK",
     {kHidden, 0},
     true,
     false},
    {"DIR \"C:\\MY DIR\"/a", kDos, Command::kDir, "C:\\MY DIR",
     kFilterEverything, false, false},
};

// Every field is compared for every row, so a row also proves what a line must leave unset, such
// as quiet for a plain PAUSE. EXPECT lets the loop go on after a mismatch, and the trace names the
// line that caused it.
TEST(CommandLineTest, AcceptsWhatTheViewerSendsAndWhatUsersType) {
  for (const AcceptedCase& row : kAccepted) {
    SCOPED_TRACE(row.line);
    const ParsedCommand parsed = Parse(row.line, row.slashWords);
    EXPECT_EQ(parsed.command, row.command);
    EXPECT_EQ(parsed.refusal, Refusal::kNone);
    EXPECT_EQ(std::string(parsed.path, parsed.pathLength), row.path);
    // Together with the check above, this shows that the path ends in a NUL exactly at pathLength
    // and holds none before it; for my dir/P both lengths are 8. An empty path must be terminated
    // as well.
    EXPECT_EQ(std::strlen(parsed.path), parsed.pathLength);
    EXPECT_EQ(parsed.filter.required, row.filter.required);
    EXPECT_EQ(parsed.filter.excluded, row.filter.excluded);
    EXPECT_EQ(parsed.pausePerScreen, row.pausePerScreen);
    EXPECT_EQ(parsed.quiet, row.quiet);
  }
}

// One line and the reason it must be refused. The offending text is expected as typed, without the
// command it is glued to: "DIR/A:HX" gives "/A:HX", and "DIR /A:H/Q x" gives only "/Q".
struct RefusedCase {
  const char* line;
  SlashWords slashWords;
  Refusal refusal;
  const char* offending;  // nullptr: not checked
};

// The rows also fix which fault is reported when a line has several. A single > does not count
// among the operators that win, because "PAUSE > NUL" is valid: "DIR > out < in" names "<" and
// "PAUSE > | NUL" names "|". Quoted operators are plain text, so "DIR "a|b" ; c" names ";". An
// unknown switch is kInvalidSwitch, while bad letters after /A: are kParameterFormat.
const RefusedCase kRefused[] = {
    {"COPY a b", kLinux, Refusal::kBadCommand, "COPY"},
    {"DEL x", kLinux, Refusal::kBadCommand, "DEL"},
    {"FOO", kLinux, Refusal::kBadCommand, "FOO"},
    {"DIRX", kLinux, Refusal::kBadCommand, "DIRX"},
    {"/P", kLinux, Refusal::kBadCommand, nullptr},
    {"> NUL", kLinux, Refusal::kRedirection, nullptr},
    {"PAUSE > CON", kLinux, Refusal::kRedirection, nullptr},
    {"PAUSE >", kLinux, Refusal::kRedirection, nullptr},
    {"PAUSE > NUL > NUL", kLinux, Refusal::kRedirection, nullptr},
    {"PAUSE >> NUL", kLinux, Refusal::kRedirection, ">>"},
    {"PAUSE < NUL", kLinux, Refusal::kRedirection, "<"},
    {"PAUSE > \"NUL\"", kLinux, Refusal::kRedirection, nullptr},
    {"DIR > NUL", kLinux, Refusal::kRedirection, nullptr},
    {"DIR x >out", kLinux, Refusal::kRedirection, nullptr},
    {"DIR | more", kLinux, Refusal::kPipe, "|"},
    {"DIR x|more", kLinux, Refusal::kPipe, "|"},
    {"DIR & DEL x", kLinux, Refusal::kChaining, "&"},
    {"DIR; rm -rf x", kLinux, Refusal::kChaining, ";"},
    {"FOO | BAR", kLinux, Refusal::kPipe, "|"},
    // An operator anywhere wins over every other fault; the first one is named.
    {"DIR /X a b | more", kLinux, Refusal::kPipe, "|"},
    {"PAUSE now & x", kLinux, Refusal::kChaining, "&"},
    {"DIR > out < in", kLinux, Refusal::kRedirection, "<"},
    {"DIR a | b & c", kLinux, Refusal::kPipe, "|"},
    {"PAUSE > | NUL", kLinux, Refusal::kPipe, "|"},
    {"DIR \"a|b\" ; c", kLinux, Refusal::kChaining, ";"},
    // An operator before the command still refuses the line.
    {"| DIR", kLinux, Refusal::kPipe, "|"},
    {"& DIR\"", kDos, Refusal::kChaining, "&"},
    {"< PAUSE", kLinux, Refusal::kRedirection, "<"},
    {"DIR /X", kLinux, Refusal::kInvalidSwitch, "/X"},
    {"DIR/W", kLinux, Refusal::kInvalidSwitch, "/W"},
    {"DIR /A:H/Q x", kLinux, Refusal::kInvalidSwitch, "/Q"},
    {"DIR /PX", kDos, Refusal::kInvalidSwitch, "/PX"},
    {"DIR /home", kDos, Refusal::kInvalidSwitch, "/home"},
    {"PAUSE/X", kLinux, Refusal::kInvalidSwitch, "/X"},
    {"DIR /A:X", kLinux, Refusal::kParameterFormat, "/A:X"},
    {"DIR/A:HX", kLinux, Refusal::kParameterFormat, "/A:HX"},
    {"DIR /A:-", kLinux, Refusal::kParameterFormat, "/A:-"},
    {"DIR /A:--H", kLinux, Refusal::kParameterFormat, "/A:--H"},
    {"DIR a b", kLinux, Refusal::kTooManyParameters, "b"},
    {"DIR \"a b\" c", kLinux, Refusal::kTooManyParameters, "c"},
    {"PAUSE now", kLinux, Refusal::kTooManyParameters, "now"},
    {"PAUSE > NUL x", kLinux, Refusal::kTooManyParameters, "x"},
};

// The command must be kRefused even when the line begins with a valid DIR or PAUSE, so "DIR a b"
// must not come out as kDir with its first path.
TEST(CommandLineTest, RefusesOtherCommandsSwitchesRedirectionsAndPipes) {
  for (const RefusedCase& row : kRefused) {
    SCOPED_TRACE(row.line);
    const ParsedCommand parsed = Parse(row.line, row.slashWords);
    EXPECT_EQ(parsed.command, Command::kRefused);
    EXPECT_EQ(parsed.refusal, row.refusal);
    if (row.offending != nullptr) {
      // The offending text is a view with a length and need not end in a NUL, so it is copied by
      // length before the comparison.
      EXPECT_EQ(
          std::string(parsed.offending.characters(), parsed.offending.length()),
          row.offending);
    }
  }
}

// The path buffer is filled to its last byte and no further.
TEST(CommandLineTest, PathFillsItsBufferExactlyAndOneMoreIsRefused) {
  // Known words on both sides of the result, so that a write running out of it in either direction
  // and reaching one of them shows up. The order of the members matters: parsed must stay between
  // the two.
  struct Guarded {
    uint32_t before = 0xA5A5A5A5;
    ParsedCommand parsed;
    uint32_t after = 0x5A5A5A5A;
  };
  // kPathCapacity counts characters without the terminator, which goes at index kPathCapacity.
  const std::string longest(kPathCapacity, 'p');
  auto guarded = std::make_unique<Guarded>();
  // The quotes are not part of the path, so they must not count towards its length.
  const std::string line = "DIR \"" + longest + "\"";
  // Called directly rather than through Parse, which would fill a local object with no guard words
  // around it.
  ParseCommandLine(ByteView(line.data(), line.size()), kLinux, guarded->parsed);
  EXPECT_EQ(guarded->parsed.command, Command::kDir);
  EXPECT_EQ(guarded->parsed.pathLength, kPathCapacity);
  EXPECT_EQ(guarded->parsed.path[kPathCapacity], '\0');
  EXPECT_EQ(guarded->before, 0xA5A5A5A5);
  EXPECT_EQ(guarded->after, 0x5A5A5A5A);

  // The line is a temporary that is gone after this statement, so only the refusal is read here,
  // nothing that points into the line.
  const ParsedCommand tooLong = Parse("DIR " + longest + "p");
  EXPECT_EQ(tooLong.refusal, Refusal::kPathTooLong);
}

}  // namespace
}  // namespace shell
