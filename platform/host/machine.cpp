// The Linux machine: the PC model on the controlling terminal, or in memory
// when there is none.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/host/display.h"
#include "platform/host/host.h"
#include "platform/host/keys.h"

namespace host {

namespace {

// The title screen needs this much room.
constexpr int kLeastColumns = 40;
constexpr int kLeastRows = 24;
// A BIOS keeps rows and columns in a byte.
constexpr int kMostCells = 255;
// Without a terminal the screen is the usual one, in memory only.
constexpr uint8_t kMemoryColumns = 80;
constexpr uint8_t kMemoryRows = 25;
constexpr uint8_t kColourTextMode = 3;

// How long a key wait sits in poll(): short enough for a busy poll loop to
// feel instant, long enough for it to use next to no processor time.
constexpr int kKeyWaitMilliseconds = 20;
// How long the rest of an escape sequence may take to arrive.
constexpr int kSequenceMilliseconds = 30;

struct Machine {
  std::unique_ptr<pc::Screen> screen;
  pc::Keyboard keyboard;
  KeyDecoder decoder;
  std::unique_ptr<Display> display;
  std::vector<std::string> arguments;
};

Machine& machine() {
  static Machine theMachine;
  return theMachine;
}

int Capped(int value) { return value > kMostCells ? kMostCells : value; }

void StartInMemory() {
  machine().screen = std::make_unique<pc::Screen>(
      kMemoryColumns, kMemoryRows, kColourTextMode, pc::StartContent::kBlank);
}

void StartOnTerminal() {
  TerminalSize size{80, 25};
  if (!ReadTerminalSize(size)) size = {80, 25};
  if (size.columns < kLeastColumns || size.rows < kLeastRows) {
    std::fprintf(stderr,
                 "kestrova: the terminal is %d columns by %d rows; it needs "
                 "at least %d columns and %d rows.\n",
                 size.columns, size.rows, kLeastColumns, kLeastRows);
    std::exit(1);
  }
  auto columns = uint8_t(Capped(size.columns));
  auto rows = uint8_t(Capped(size.rows));
  EnterRawMode();
  InstallSignalHandlers();
  machine().screen = std::make_unique<pc::Screen>(
      columns, rows, kColourTextMode, pc::StartContent::kUnknown);
  machine().display = std::make_unique<Display>(columns, rows);
  // Without an answer the shell's prompt is taken to be on the last row.
  platform::CursorPosition cursor{uint8_t(rows - 1), 0};
  std::string typedAhead;
  if (!AskCursorPosition(cursor, typedAhead)) cursor = {uint8_t(rows - 1), 0};
  if (cursor.row >= rows) cursor.row = uint8_t(rows - 1);
  if (cursor.column >= columns) cursor.column = uint8_t(columns - 1);
  machine().screen->cursor = cursor;
  AddTerminalInput(typedAhead);
}

// Reads what the terminal has sent, waiting up to `milliseconds` for it.
// False when nothing came.
bool ReadTerminal(int milliseconds) {
  pollfd ready{TerminalDescriptor(), POLLIN, 0};
  if (poll(&ready, 1, milliseconds) <= 0) return false;
  char bytes[4096];
  ssize_t count = read(TerminalDescriptor(), bytes, sizeof bytes);
  if (count <= 0) {
    // The terminal hung up: nobody is left to type or to see.
    GiveTerminalBack();
    _exit(1);
  }
  machine().decoder.Add(bytes, size_t(count));
  return true;
}

void DecodeKeys(bool finished) {
  std::vector<platform::Keystroke> keys;
  machine().decoder.Decode(finished, keys);
  for (platform::Keystroke each : keys) machine().keyboard.Push(each);
}

}  // namespace

void RecordArguments(int count, char** arguments) {
  for (int i = 1; i < count; ++i)
    machine().arguments.emplace_back(arguments[i]);
}

const std::vector<std::string>& Arguments() { return machine().arguments; }

void StartMachine() {
  if (OpenTerminal()) {
    StartOnTerminal();
  } else {
    StartInMemory();
  }
}

void Flush() {
  if (!machine().display) return;
  std::string update = machine().display->Update(*machine().screen);
  if (!update.empty() && !WriteAll(TerminalDescriptor(), update)) {
    GiveTerminalBack();
    _exit(1);
  }
}

void ForgetTerminalCursor() {
  if (machine().display) machine().display->ForgetCursor();
}

std::string TakeTypeAhead() {
  std::string bytes;
  platform::Keystroke keystroke = 0;
  while (machine().keyboard.Take(keystroke)) {
    bytes += BytesOfKeystroke(keystroke);
  }
  return bytes + machine().decoder.TakePending();
}

void AddTerminalInput(const std::string& bytes) {
  machine().decoder.Add(bytes.data(), bytes.size());
  DecodeKeys(false);
}

void EndMachine(int exitCode) {
  Flush();
  GiveTerminalBack();
  std::exit(exitCode);
}

}  // namespace host

namespace pc {

Screen& TheScreen() { return *host::machine().screen; }
Keyboard& TheKeyboard() { return host::machine().keyboard; }

void GatherKeys(KeyWait wait) {
  host::Flush();
  int milliseconds =
      wait == KeyWait::kWaitBriefly ? host::kKeyWaitMilliseconds : 0;
  if (!host::HasTerminal()) {
    // Nothing can arrive; the wait only keeps a caller's loop from spinning.
    if (milliseconds > 0) {
      timespec pause{0, long(milliseconds) * 1000000L};
      nanosleep(&pause, nullptr);
    }
    return;
  }
  bool got = host::ReadTerminal(milliseconds);
  while (got && host::ReadTerminal(0)) {
  }
  host::DecodeKeys(false);
  if (host::machine().decoder.HasUnfinished()) {
    bool more = host::ReadTerminal(host::kSequenceMilliseconds);
    host::DecodeKeys(!more);
  }
}

}  // namespace pc
