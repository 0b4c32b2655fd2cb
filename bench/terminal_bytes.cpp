// Counts the bytes that kestrova writes to an 80x25 terminal, against what
// the screens need at the least:
//   - the title screen, against a plain drawing of its lines (a cursor move
//     and the text of each, one colour, one clear);
//   - the final clear after it;
//   - both again on the alternate screen, the way in and out included;
//   - a whole search run over a folder of 200 entries, against the texts it
//     shows: the same run with no terminal, where the program and the
//     interpreter write their texts as plain lines.
// Run by bench/terminal_bytes.sh; the folder is made and removed here.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pty_terminal.h"

namespace {

using host_test::BuiltProgram;
using host_test::PtyTerminal;

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kEntries = 200;

constexpr const char* kClosing = "Press a key to continue...";

// What is on the screen while the program or the interpreter waits for a
// key: the text just before the cursor.
const char* const kWaitingTexts[] = {
    "WORK): ",
    "Press any key to continue . . .",
    "Press a key for hidden file list...",
    "Press a key for system file list...",
    "Press a key for read-only file list...",
    "Press a key for ALL files list...",
    kClosing,
};

std::string TrimRight(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text just before the cursor, when it is plain ASCII; at the start of
// a row, the row above (a line printed with its new line).
std::string BeforeCursor(const PtyTerminal& terminal) {
  VTermPos cursor = terminal.Cursor();
  if (cursor.col == 0 && cursor.row > 0) {
    return TrimRight(terminal.Row(cursor.row));
  }
  std::string row = terminal.Row(cursor.row + 1);
  return TrimRight(row.substr(0, size_t(cursor.col)));
}

bool Waiting(const PtyTerminal& terminal) {
  std::string shown = BeforeCursor(terminal);
  for (const char* text : kWaitingTexts) {
    if (EndsWith(shown, TrimRight(text))) return true;
  }
  return false;
}

// A plain drawing of the screen as it stands: a move to each row's first
// character, the row's text, one colour and one clear.
size_t PlainDrawing(const PtyTerminal& terminal) {
  size_t bytes = std::string("\x1b[0;37;40m\x1b[2J").size();
  for (int row = 1; row <= kRows; ++row) {
    std::string text = terminal.Row(row);
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    std::string move =
        "\x1b[" + std::to_string(row) + ";" + std::to_string(first + 1) + "H";
    bytes += move.size() + TrimRight(text).size() - first;
  }
  return bytes;
}

void Report(const char* what, size_t written, size_t least) {
  std::printf("%-38s %7zu bytes, least %7zu, %.2fx\n", what, written, least,
              double(written) / double(least));
}

// On the shell's own screen the figures compare with a plain drawing; on
// the alternate screen they also hold the way in and out (smcup, rmcup).
constexpr const char* kOnTheShellsScreen = "KESTROVA_SCREEN=shell";
constexpr const char* kOnTheAlternateScreen = "KESTROVA_SCREEN=alternate";

int TitleScreen(const char* screen, const char* label) {
  PtyTerminal terminal(kColumns, kRows);
  terminal.Start({BuiltProgram("kestrova")}, {screen});
  bool drawn = terminal.WaitUntil([&] {
    return !terminal.CursorVisible() &&
           terminal.Row(20).find("\xe2\x95\x9a") != std::string::npos;
  });
  if (!drawn) {
    std::fprintf(stderr, "the title screen did not appear\n");
    return 1;
  }
  size_t drawing = terminal.BytesReceived();
  size_t least = PlainDrawing(terminal);
  terminal.Type("x");
  if (terminal.WaitForExit() != 0) return 1;
  Report((std::string("title screen on 80x25") + label).c_str(), drawing,
         least);
  // The clear in the terminal's own colours, with the cursor shown again.
  Report((std::string("final clear") + label).c_str(),
         terminal.BytesReceived() - drawing,
         std::string("\x1b[0m\x1b[H\x1b[2J\x1b[?25h").size());
  return 0;
}

std::string MakeFolder() {
  char path[] = "/tmp/kestrova-bench-XXXXXX";
  std::string folder = mkdtemp(path);
  for (int i = 0; i < kEntries; ++i) {
    // One in four hidden, one in five read-only, as a home folder might be.
    std::string name = (i % 4 == 0 ? "." : "") + std::string("entry-") +
                       std::to_string(i) + ".txt";
    std::string file = folder + "/" + name;
    std::ofstream(file) << std::string(size_t(i) * 37, 'x');
    if (i % 5 == 0) chmod(file.c_str(), 0444);
  }
  return folder;
}

// The texts of the run as plain lines, CR LF at each end as on the screen.
size_t TextsShown(const std::string& folder) {
  std::string output;
  std::string keys(400, 'x');
  host_test::RunWithoutTerminal({BuiltProgram("kestrova"), "/S"},
                                folder + "\r\n" + keys, output,
                                {"COMSPEC", "LINES=25", "COLUMNS=80"});
  size_t bytes = 0;
  for (size_t i = 0; i < output.size(); ++i) {
    bool bareLineFeed = output[i] == '\n' && (i == 0 || output[i - 1] != '\r');
    bytes += bareLineFeed ? 2 : 1;
  }
  return bytes;
}

// The cursor and the screen's text, to see that a key was taken.
struct Shown {
  VTermPos cursor;
  std::string text;
};

bool Changed(const PtyTerminal& terminal, const Shown& before) {
  VTermPos now = terminal.Cursor();
  return now.row != before.cursor.row || now.col != before.cursor.col ||
         terminal.Text() != before.text;
}

// Presses a key at every wait until the program ends. A wait discards the
// keys typed before it begins, so the key is typed again until it shows.
int SearchRun(const std::string& folder) {
  PtyTerminal terminal(kColumns, kRows);
  terminal.Start({BuiltProgram("kestrova"), "/S"},
                 {"COMSPEC", kOnTheShellsScreen});
  if (!terminal.WaitUntil([&] { return Waiting(terminal); })) return 1;
  Shown prompt{terminal.Cursor(), terminal.Text()};
  terminal.Type(folder + "\r");
  if (!terminal.WaitUntil([&] { return Changed(terminal, prompt); })) return 1;
  for (bool closing = false; !closing;) {
    if (!terminal.WaitUntil([&] { return Waiting(terminal); })) break;
    closing = EndsWith(BeforeCursor(terminal), kClosing);
    Shown before{terminal.Cursor(), terminal.Text()};
    do {
      terminal.Type("x");
    } while (
        !terminal.WaitUntil([&] { return Changed(terminal, before); }, 300));
  }
  if (terminal.WaitForExit() != 0) {
    std::fprintf(stderr, "the search run did not end cleanly:\n%s",
                 terminal.Text().c_str());
    return 1;
  }
  size_t shown = TextsShown(folder);
  Report("search run, 200 entries, 80x25", terminal.BytesReceived(), shown);
  return 0;
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (TitleScreen(kOnTheShellsScreen, "") != 0) return 1;
  if (TitleScreen(kOnTheAlternateScreen, ", alternate screen") != 0) return 1;
  std::string folder = MakeFolder();
  int result = SearchRun(folder);
  std::string remove = "rm -rf '" + folder + "'";
  if (std::system(remove.c_str()) != 0) result = 1;
  return result;
}
