#include "platform/linux/machine.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/linux/locale_charset.h"
#include "platform/linux/signals.h"
#include "platform/linux/terminal.h"
#include "platform/linux/terminal_type.h"
#include "platform/pc/pc_model.h"
#include "platform/vt/display.h"
#include "platform/vt/keys.h"
#include "platform/vt/terminal_checks.h"

namespace platform_linux {

namespace {

// Without a terminal the screen is the usual one, in memory only.
constexpr uint8_t kMemoryColumns = 80;
constexpr uint8_t kMemoryRows = 25;
constexpr uint8_t kColourTextMode = 3;

// How long a key wait sits in poll(): short enough for a busy poll loop to
// feel instant, long enough for it to use next to no processor time.
constexpr int kKeyWaitMilliseconds = 20;
using Clock = std::chrono::steady_clock;
// How long the answer to the cursor question is awaited: long enough for a
// slow link where terminfo says the terminal answers, short enough not to
// be felt where it may not.
constexpr int kCursorAnswerMilliseconds = 3000;
constexpr int kUnsureCursorAnswerMilliseconds = 300;

struct Machine {
  std::unique_ptr<platform_pc::Screen> screen;
  platform_pc::Keyboard keyboard;
  platform_vt::KeyDecoder decoder;
  Clock::time_point lastKeyBytes;  // when the decoder was last given bytes
  std::unique_ptr<platform_vt::Display> display;
  std::vector<std::string> arguments;
  std::string invokedAs;
  std::string saidAtEnd;
  // The reports shown on the PC screen, for the shell's screen at the end.
  std::string report;
};

Machine& machine() {
  static Machine theMachine;
  return theMachine;
}

// A closed standard handle is held by /dev/null opened the other way, so
// that it still fails as a closed one does (EBADF), for us and for the
// interpreter that inherits it, and no descriptor we open takes its number.
void HoldClosedStandardHandles() {
  for (int handle : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(handle, F_GETFD) != -1 || errno != EBADF) continue;
    int wrongWay = handle == STDIN_FILENO ? O_WRONLY : O_RDONLY;
    int held = open("/dev/null", wrongWay);
    if (held != handle && held >= 0) {
      dup2(held, handle);
      close(held);
    }
  }
}

void AddKeyBytes(const std::string& bytes) {
  if (bytes.empty()) return;
  machine().decoder.Add(bytes.data(), bytes.size());
  machine().lastKeyBytes = Clock::now();
}

void StartInMemory() {
  machine().screen = std::make_unique<platform_pc::Screen>(
      kMemoryColumns, kMemoryRows, kColourTextMode, platform_pc::StartContent::kBlank);
}

// A terminal that cannot place the cursor is refused before anything is
// written to it.
platform_vt::TerminalTraits DescribeOrRefuse(const Terminal& terminal,
                                    const platform_vt::Charset& charset) {
  platform_vt::TerminalTraits traits;
  std::string refusal;
  if (!DescribeTerminal(terminal.descriptor(), charset, traits, refusal)) {
    std::fprintf(stderr,
                 "kestrova: %s; it needs a terminal that can place the "
                 "cursor, such as xterm.\n",
                 refusal.c_str());
    std::exit(1);
  }
  return traits;
}

// KESTROVA_SCREEN says where the PC screen is drawn: on the alternate
// screen, where the terminal has one (the default, "alternate"), so that
// the shell's screen comes back untouched; or on the shell's own screen
// ("shell"), as on DOS, so that the last screen stays in view.
enum class ScreenSetting { kAlternate, kShell };

ScreenSetting ScreenSettingOrRefuse() {
  const char* value = std::getenv("KESTROVA_SCREEN");
  if (value == nullptr || std::strcmp(value, "alternate") == 0 || *value == 0) {
    return ScreenSetting::kAlternate;
  }
  if (std::strcmp(value, "shell") == 0) return ScreenSetting::kShell;
  std::fprintf(stderr,
               "kestrova: KESTROVA_SCREEN may be \"alternate\" or \"shell\", "
               "not \"%s\".\n",
               Shown(value).c_str());
  std::exit(1);
}

void StartOnTerminal() {
  ScreenSetting setting = ScreenSettingOrRefuse();
  Terminal& terminal = TheTerminal();
  platform_vt::TerminalSize size{80, 25};
  if (!terminal.ReadSize(size)) size = {80, 25};
  if (!platform_vt::HoldsTheTitleScreen(size)) {
    std::fprintf(stderr,
                 "kestrova: the terminal is %d columns by %d rows; it needs "
                 "at least %d columns and %d rows.\n",
                 size.columns, size.rows, platform_vt::kLeastColumns, platform_vt::kLeastRows);
    std::exit(1);
  }
  // Keys come and glyphs go in the locale's charset.
  const platform_vt::Charset& charset = LocaleCharset();
  platform_vt::TerminalTraits traits = DescribeOrRefuse(terminal, charset);
  platform_vt::ScreenSize screen = platform_vt::ScreenSizeOf(size);
  terminal.EnterRawMode();
  machine().screen = std::make_unique<platform_pc::Screen>(
      screen.columns, screen.rows, kColourTextMode, platform_pc::StartContent::kUnknown);
  machine().display =
      std::make_unique<platform_vt::Display>(size.columns, size.rows, traits);
  machine().decoder = platform_vt::KeyDecoder(charset);
  platform::CursorPosition reported{0, 0};
  std::string typedAhead;
  bool answered = terminal.AskCursorPosition(
      reported, typedAhead,
      AnswersCursorQuestion() ? kCursorAnswerMilliseconds
                              : kUnsureCursorAnswerMilliseconds);
  // An answer still on its way is no key when it comes.
  if (!answered) machine().decoder.ExpectCursorReport();
  machine().screen->cursor = platform_vt::StartingCursor(answered, reported, screen);
  AddKeyBytes(typedAhead);
  // Asked first, so that the cursor stands where the shell left it.
  if (setting == ScreenSetting::kAlternate) {
    AlternateScreen alternate = DescribeAlternateScreen();
    (void)terminal.UseAlternateScreen(alternate.enter, alternate.leave);
  }
}

// Reads what the terminal has sent, waiting up to `milliseconds` for it.
// False when nothing came.
bool ReadTerminal(int milliseconds) {
  std::string bytes = TheTerminal().Read(milliseconds);
  AddKeyBytes(bytes);
  return !bytes.empty();
}

// A lone Esc is the Esc key once nothing has followed it for a while.
bool EscapeDecided() {
  return machine().decoder.AwaitsEscapeDecision() &&
         Clock::now() - machine().lastKeyBytes >=
             std::chrono::milliseconds(platform_vt::kLoneEscapeMilliseconds);
}

void DecodeKeys(bool finished) {
  std::vector<platform::Keystroke> keys;
  machine().decoder.Decode(finished, keys);
  for (platform::Keystroke each : keys) machine().keyboard.Push(each);
  // A character that cannot be typed is refused with the bell.
  if (machine().decoder.TakeRefused() > 0) TheTerminal().Write("\a");
}

// The one line shown on a terminal smaller than the PC screen, in the
// terminal's own colours, cut to its width.
std::string TooSmallNotice(platform_vt::TerminalSize size) {
  const platform_pc::Screen& screen = *machine().screen;
  std::string text = "kestrova needs " + std::to_string(screen.columns()) +
                     "x" + std::to_string(screen.rows()) +
                     "; the terminal is " + std::to_string(size.columns) + "x" +
                     std::to_string(size.rows) + ".";
  return "\x1b[0m\x1b[H\x1b[2J" + text.substr(0, size_t(size.columns));
}

bool TooSmall(platform_vt::TerminalSize size) {
  const platform_pc::Screen& screen = *machine().screen;
  return size.columns < screen.columns() || size.rows < screen.rows();
}

// A terminal smaller than the PC screen shows one line with the size it
// needs, as full-screen programs do, and the run waits until it is large
// enough: nothing is drawn cut, and no prompt falls off its edge. Keys
// typed meanwhile are kept for the run; the suspend character suspends.
void WaitWhileTooSmall(platform_vt::TerminalSize& size) {
  bool shown = false;
  while (TooSmall(size)) {
    if (!shown) TheTerminal().Write(TooSmallNotice(size));
    shown = true;
    pollfd ready[2] = {{WakeDescriptor(), POLLIN, 0},
                       {TheTerminal().descriptor(), POLLIN, 0}};
    if (poll(ready, 2, -1) <= 0) continue;
    if (ready[1].revents != 0) (void)ReadTerminal(0);
    // Resized, or given away and taken back: shown again.
    bool resumed = TakeResumed();
    bool resized = TakeResized();
    if (resumed || resized) shown = false;
    if (!TheTerminal().ReadSize(size)) return;
  }
}

// Nothing can arrive without a terminal; the wait only keeps a caller's
// loop from spinning.
void Sleep(int milliseconds) {
  timespec pause{0, long(milliseconds) * 1000000L};
  nanosleep(&pause, nullptr);
}

}  // namespace

void RecordArguments(int count, char** arguments) {
  if (count > 0) machine().invokedAs = arguments[0];
  for (int i = 1; i < count; ++i)
    machine().arguments.emplace_back(arguments[i]);
}

const std::vector<std::string>& Arguments() { return machine().arguments; }
const std::string& InvokedAs() { return machine().invokedAs; }

void StartMachine() {
  HoldClosedStandardHandles();
  InstallSignalHandlers();
  if (TheTerminal().Open()) {
    StartOnTerminal();
  } else {
    StartInMemory();
  }
}

void Flush(platform_vt::Display::Stage stage) {
  if (!machine().display) return;
  // After a resize or a suspend the terminal is drawn again whole. The PC
  // screen keeps its size: the text mode in force does not change.
  bool resumed = TakeResumed();
  if (TakeResized() || resumed) {
    platform_vt::TerminalSize size{0, 0};
    if (TheTerminal().ReadSize(size)) {
      // The end is not held up: what is left is given back at once.
      if (stage == platform_vt::Display::Stage::kRunning) {
        WaitWhileTooSmall(size);
      }
      machine().display->Repaint(size.columns, size.rows);
    } else {
      machine().display->Repaint();
    }
  }
  std::string update = machine().display->Update(*machine().screen, stage);
  if (!update.empty()) TheTerminal().Write(update);
}

std::string TakeTypeAhead() {
  std::string bytes;
  platform::Keystroke keystroke = 0;
  while (machine().keyboard.Take(keystroke)) {
    bytes += platform_vt::BytesOfKeystroke(keystroke, LocaleCharset());
  }
  return bytes + machine().decoder.TakePending();
}

void PutBackTypeAhead(const std::string& bytes) { AddKeyBytes(bytes); }

void SayAtEnd(const std::string& line) {
  for (char each : line) {
    machine().saidAtEnd += each >= ' ' && each < 0x7F ? each : '?';
  }
  machine().saidAtEnd += '\n';
}

void ShowReport(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) machine().screen->Teletype(bytes[i]);
  machine().report.append(reinterpret_cast<const char*>(bytes), count);
}

// The final update leaves the terminal's colours and a visible cursor, so
// the give-back adds nothing to it but the shell's screen. A report is
// written again there when the alternate screen hid it; its texts are
// ASCII.
void EndMachine(int exitCode) {
  Flush(platform_vt::Display::Stage::kEnding);
  Terminal& terminal = TheTerminal();
  terminal.GiveBack(machine().display ? Terminal::Drawing::kInOrder
                                      : Terminal::Drawing::kUnknown);
  if (terminal.onAlternateScreen() && !machine().report.empty()) {
    (void)WriteAll(terminal.descriptor(), machine().report);
  }
  std::fputs(machine().saidAtEnd.c_str(), stderr);
  std::exit(exitCode);
}

void EndOutOfMemory() {
  static constexpr char kOnTerminal[] = "\r\nOut of memory\r\n";
  static constexpr char kRedirected[] = "\nOut of memory\n";
  HangUpCommand();
  Terminal& terminal = TheTerminal();
  terminal.GiveBack();
  if (terminal.IsOpenOn(STDOUT_FILENO)) {
    (void)WriteAll(terminal.descriptor(), kOnTerminal, sizeof kOnTerminal - 1);
  } else if (!WriteAll(STDOUT_FILENO, kRedirected, sizeof kRedirected - 1)) {
    (void)WriteAll(STDERR_FILENO, kRedirected, sizeof kRedirected - 1);
  }
  _exit(1);
}

}  // namespace platform_linux

// The seam of the PC model: its screen, its keyboard, and keys gathered
// from the terminal.
namespace platform_pc {

Screen& TheScreen() { return *platform_linux::machine().screen; }
Keyboard& TheKeyboard() { return platform_linux::machine().keyboard; }

void GatherKeys(KeyWait wait) {
  using namespace platform_linux;
  Flush();
  int milliseconds = wait == KeyWait::kWaitBriefly ? kKeyWaitMilliseconds : 0;
  if (!TheTerminal().IsOpen()) {
    if (milliseconds > 0) Sleep(milliseconds);
    return;
  }
  bool got = ReadTerminal(milliseconds);
  while (got && ReadTerminal(0)) {
  }
  DecodeKeys(false);
  // Only a lone Esc is decided by the clock; any other unfinished key waits
  // for the rest of its bytes.
  if (EscapeDecided()) DecodeKeys(true);
}

}  // namespace platform_pc

namespace platform {

void RingBell() {
  if (platform_linux::TheTerminal().IsOpen()) {
    platform_linux::TheTerminal().Write("\a");
  }
}

}  // namespace platform
