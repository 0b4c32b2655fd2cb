// Taking the console over and giving it back.
#include "platform/windows/console.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/windows/text.h"

namespace platform_windows {

namespace {

// A BIOS keeps rows and columns in a byte.
constexpr int kMostCells = 255;
// The title screen needs this much room.
constexpr int kLeastColumns = 40;
constexpr int kLeastRows = 24;

constexpr DWORD kInputModeBitsOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
    ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

// Control events that become keystrokes, and whether a child has them.
std::atomic<bool> breakPressed{false};
std::atomic<bool> controlCPressed{false};
std::atomic<bool> childRunning{false};
constexpr platform::Keystroke kBreakKeystroke = 0x0000;
constexpr platform::Keystroke kControlCKeystroke = 0x2E03;

HANDLE OpenConsoleFile(const wchar_t* name) {
  HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

int Capped(int value) { return value > kMostCells ? kMostCells : value; }

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    // While a child runs, it deals with both, as a DOS interpreter does.
    case CTRL_BREAK_EVENT:
      if (!childRunning) breakPressed = true;
      return TRUE;
    case CTRL_C_EVENT:
      // With processed input off Windows sends Ctrl-C as a key; Wine's
      // console on a terminal sends this event instead.
      if (!childRunning) controlCPressed = true;
      return TRUE;
    default:
      // The console is closing or the user logs off: the process ends.
      TheConsole().GiveBack();
      return FALSE;
  }
}

}  // namespace

Console& TheConsole() {
  static Console console;
  return console;
}

bool TakeControlKey(platform::Keystroke& keystroke) {
  if (breakPressed.exchange(false)) {
    keystroke = kBreakKeystroke;
    return true;
  }
  if (controlCPressed.exchange(false)) {
    keystroke = kControlCKeystroke;
    return true;
  }
  return false;
}

void SetChildRunning(bool running) { childRunning = running; }

// Ctrl-Break and Ctrl-C are keys, or a child's affair while one runs, and
// closing the console gives it back first.
void InstallControlHandler() { SetConsoleCtrlHandler(OnControl, TRUE); }

void StartMachine() {
  Console& console = TheConsole();
  switch (console.Take()) {
    case Taken::kOwnScreen:
      InstallControlHandler();
      return;
    case Taken::kNoConsole:
      return;
    case Taken::kTooSmall:
      std::fprintf(stderr,
                   "kestrova: the console window is %d columns by %d rows; "
                   "it needs at least %d columns and %d rows.\n",
                   console.columns(), console.rows(), kLeastColumns,
                   kLeastRows);
      ExitProcess(1);
  }
}

Taken Console::Take() {
  userScreen_ = OpenConsoleFile(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO found{};
  if (userScreen_ == nullptr ||
      !GetConsoleScreenBufferInfo(userScreen_, &found)) {
    userScreen_ = nullptr;
    return Taken::kNoConsole;
  }
  int columns = found.srWindow.Right - found.srWindow.Left + 1;
  int rows = found.srWindow.Bottom - found.srWindow.Top + 1;
  if (columns < kLeastColumns || rows < kLeastRows) {
    columns_ = uint8_t(Capped(columns));
    rows_ = uint8_t(Capped(rows));
    userScreen_ = nullptr;
    return Taken::kTooSmall;
  }
  keyboard_ = OpenConsoleFile(L"CONIN$");
  haveInputMode_ =
      keyboard_ != nullptr && GetConsoleMode(keyboard_, &inputModeFound_);
  inputCodePageFound_ = GetConsoleCP();
  outputCodePageFound_ = GetConsoleOutputCP();
  if (!MakeScreen(found)) {
    // Nothing is given back without our own screen, so nothing is changed.
    userScreen_ = nullptr;
    screen_ = nullptr;
    haveInputMode_ = false;
    return Taken::kNoConsole;
  }
  UseOwnInputMode();
  return Taken::kOwnScreen;
}

// A buffer of the window's size, showing what the window showed, with the
// user's cursor, cursor shape and colours.
bool Console::MakeScreen(const CONSOLE_SCREEN_BUFFER_INFO& found) {
  int columns = Capped(found.srWindow.Right - found.srWindow.Left + 1);
  int rows = Capped(found.srWindow.Bottom - found.srWindow.Top + 1);
  HANDLE screen = CreateConsoleScreenBuffer(
      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return false;
  screen_ = screen;
  // The window must fit the buffer at every step: shrink it, size the
  // buffer, then open the window over all of it.
  SMALL_RECT corner{0, 0, 0, 0};
  SMALL_RECT window{0, 0, SHORT(columns - 1), SHORT(rows - 1)};
  SetConsoleWindowInfo(screen_, TRUE, &corner);
  SetConsoleScreenBufferSize(screen_, COORD{SHORT(columns), SHORT(rows)});
  SetConsoleWindowInfo(screen_, TRUE, &window);
  CONSOLE_SCREEN_BUFFER_INFO made{};
  if (!GetConsoleScreenBufferInfo(screen_, &made) || made.srWindow.Left != 0 ||
      made.srWindow.Top != 0) {
    return false;
  }
  columns_ = uint8_t(Capped(made.srWindow.Right + 1));
  rows_ = uint8_t(Capped(made.srWindow.Bottom + 1));
  SetConsoleTextAttribute(screen_, found.wAttributes);
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(userScreen_, &cursor)) {
    SetConsoleCursorInfo(screen_, &cursor);
  }
  CopyWindow(found.srWindow);
  // A cursor outside the window (the user scrolled away) goes to its last
  // row.
  int row = found.dwCursorPosition.Y - found.srWindow.Top;
  int column = found.dwCursorPosition.X - found.srWindow.Left;
  if (row < 0 || row >= rows_) row = rows_ - 1;
  if (column < 0 || column >= columns_) column = 0;
  SetConsoleCursorPosition(screen_, COORD{SHORT(column), SHORT(row)});
  ShowOwnScreen();
  return true;
}

void Console::CopyWindow(const SMALL_RECT& window) {
  std::vector<CHAR_INFO> cells(columns_);
  COORD rowSize{SHORT(columns_), 1};
  for (SHORT row = 0; row < rows_; ++row) {
    SMALL_RECT from{window.Left, SHORT(window.Top + row),
                    SHORT(window.Left + columns_ - 1), SHORT(window.Top + row)};
    if (!ReadConsoleOutputW(userScreen_, cells.data(), rowSize, COORD{0, 0},
                            &from)) {
      continue;
    }
    SMALL_RECT to{0, row, SHORT(columns_ - 1), row};
    WriteConsoleOutputW(screen_, cells.data(), rowSize, COORD{0, 0}, &to);
  }
}

void Console::UseOwnInputMode() {
  if (haveInputMode_) {
    SetConsoleMode(keyboard_, inputModeFound_ & ~kInputModeBitsOff);
  }
}

void Console::UseInputModeFound() {
  if (haveInputMode_) SetConsoleMode(keyboard_, inputModeFound_);
}

void Console::ShowOwnScreen() {
  if (screen_ != nullptr) SetConsoleActiveScreenBuffer(screen_);
}

void Console::GiveBack() {
  if (userScreen_ == nullptr || givenBack_.exchange(true)) return;
  UseInputModeFound();
  SetConsoleCP(inputCodePageFound_);
  SetConsoleOutputCP(outputCodePageFound_);
  SetConsoleActiveScreenBuffer(userScreen_);
  if (!keptForUser_.empty()) {
    DWORD written = 0;
    WriteConsoleW(userScreen_, keptForUser_.data(), DWORD(keptForUser_.size()),
                  &written, nullptr);
  }
}

void EndMachine(int exitCode) {
  TheConsole().GiveBack();
  ExitProcess(UINT(exitCode));
}

void EndForConsoleFailure(const char* what) {
  DWORD error = GetLastError();
  TheConsole().KeepForUser(L"\r\nkestrova: the console could not " +
                           WideOfUtf8(what, std::strlen(what)) + L" (error " +
                           std::to_wstring(error) + L")\r\n");
  EndMachine(1);
}

}  // namespace platform_windows
