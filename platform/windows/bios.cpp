// The video and keyboard BIOS of the Windows machine: Kestrova's console
// screen buffer is the screen, and console key events are the keystrokes.
//
// Console calls used here:
//   WriteConsoleOutputW        cells, code page 437 shown by its glyphs
//   ScrollConsoleScreenBufferW scrolling up, with the fill; should it
//                              fail, ReadConsoleOutputW and a write
//   SetConsoleCursorPosition   the cursor
//   SetConsoleCursorInfo       hiding and showing it
//   WaitForSingleObject, GetNumberOfConsoleInputEvents, ReadConsoleInputW,
//   FlushConsoleInputBuffer    the keyboard
// Without a console (a detached process) the screen is 80 by 25 in name
// only: the cursor is kept, and what is written goes nowhere.
#include <windows.h>

#include <deque>
#include <vector>

#include "platform/platform.h"
#include "platform/vt/cp437.h"
#include "platform/windows/console.h"
#include "platform/windows/keys.h"

namespace platform {

namespace {

constexpr uint8_t kColourTextMode = 3;
constexpr wchar_t kBlank = L' ';
constexpr uint16_t kUsualCursorShape = 0x0607;
constexpr uint8_t kLightGreyOnBlack = 0x07;

// How long a key wait sits in WaitForSingleObject: short enough for a busy
// poll loop to feel instant, long enough to use next to no processor time.
constexpr DWORD kKeyWaitMilliseconds = 20;

// A key typed and not yet read, with the console event it came as; none
// for a control event.
struct TypedKey {
  Keystroke keystroke;
  bool hasEvent;
  INPUT_RECORD event;
};

struct Machine {
  CursorPosition cursorWithoutConsole{0, 0};
  uint16_t cursorShape = kUsualCursorShape;
  std::deque<TypedKey> keys;
};

Machine& machine() {
  static Machine theMachine;
  return theMachine;
}

platform_windows::Console& console() { return platform_windows::TheConsole(); }

COORD At(CursorPosition position) {
  return COORD{SHORT(position.column), SHORT(position.row)};
}

CHAR_INFO CellOf(uint8_t character, uint8_t attribute) {
  CHAR_INFO cell{};
  char32_t glyph = platform_vt::GlyphOf(character);
  cell.Char.UnicodeChar = glyph == 0 ? kBlank : wchar_t(glyph);
  cell.Attributes = attribute;
  return cell;
}

SMALL_RECT RectOf(Window window) {
  return {SHORT(window.left), SHORT(window.top), SHORT(window.right),
          SHORT(window.bottom)};
}

void FillWindow(Window window, uint8_t attribute) {
  SHORT width = SHORT(window.right - window.left + 1);
  std::vector<CHAR_INFO> blanks(size_t(width), CellOf(' ', attribute));
  for (int row = window.top; row <= window.bottom; ++row) {
    SMALL_RECT rect{SHORT(window.left), SHORT(row), SHORT(window.right),
                    SHORT(row)};
    WriteConsoleOutputW(console().screen(), blanks.data(), COORD{width, 1},
                        COORD{0, 0}, &rect);
  }
}

// The rows below the first `lines` move to the window's top, clipped to the
// window, which fills what they leave. Wine refuses a destination above the
// buffer, so the source starts below the top instead.
bool ScrollRows(uint8_t lines, Window window, uint8_t attribute) {
  SMALL_RECT clip = RectOf(window);
  SMALL_RECT moved = clip;
  moved.Top = SHORT(window.top + lines);
  CHAR_INFO fill = CellOf(' ', attribute);
  return ScrollConsoleScreenBufferW(console().screen(), &moved, &clip,
                                    COORD{clip.Left, clip.Top}, &fill) != 0;
}

// The same by reading the rows and writing them back higher up.
bool CopyRowsUp(uint8_t lines, Window window, uint8_t attribute) {
  SHORT width = SHORT(window.right - window.left + 1);
  SHORT kept = SHORT(window.bottom - window.top + 1 - lines);
  std::vector<CHAR_INFO> cells(size_t(width) * size_t(kept));
  COORD size{width, kept};
  SMALL_RECT from{SHORT(window.left), SHORT(window.top + lines),
                  SHORT(window.right), SHORT(window.bottom)};
  SMALL_RECT to{SHORT(window.left), SHORT(window.top), SHORT(window.right),
                SHORT(window.top + kept - 1)};
  if (!ReadConsoleOutputW(console().screen(), cells.data(), size, COORD{0, 0},
                          &from) ||
      !WriteConsoleOutputW(console().screen(), cells.data(), size, COORD{0, 0},
                           &to)) {
    return false;
  }
  FillWindow(
      {uint8_t(window.top + kept), window.left, window.bottom, window.right},
      attribute);
  return true;
}

// Takes the key events that have arrived, waiting up to `milliseconds` for
// the first.
void GatherKeys(DWORD milliseconds) {
  Keystroke control = 0;
  while (platform_windows::TakeControlKey(control)) {
    machine().keys.push_back({control, false, {}});
  }
  HANDLE keyboard = console().keyboard();
  if (keyboard == nullptr) {
    Sleep(milliseconds);
    return;
  }
  if (WaitForSingleObject(keyboard, milliseconds) != WAIT_OBJECT_0) return;
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(keyboard, &waiting) && waiting > 0) {
    INPUT_RECORD events[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(keyboard, events, 64, &count)) return;
    for (DWORD i = 0; i < count; ++i) {
      if (events[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
      Keystroke keystroke = 0;
      if (!key.bKeyDown) continue;
      switch (platform_windows::KeystrokeOf(key, keystroke)) {
        case platform_windows::KeyEvent::kKeystroke:
          break;
        case platform_windows::KeyEvent::kNoKey:
          continue;
        case platform_windows::KeyEvent::kRefused:
          RingBell();
          continue;
      }
      INPUT_RECORD once = events[i];
      once.Event.KeyEvent.wRepeatCount = 1;
      for (WORD repeat = 0; repeat < key.wRepeatCount || repeat == 0;
           ++repeat) {
        machine().keys.push_back({keystroke, true, once});
      }
    }
  }
}

}  // namespace

VideoState GetVideoState() {
  return {kColourTextMode, console().columns(), console().rows()};
}

// Every mode is the console's one text mode: blanked in light grey on
// black, the cursor home.
void SetVideoMode(uint8_t) {
  ScrollUp(
      0,
      {0, 0, uint8_t(console().rows() - 1), uint8_t(console().columns() - 1)},
      kLightGreyOnBlack);
  SetCursorPosition({0, 0});
}

CursorPosition GetCursorPosition() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!console().present() ||
      !GetConsoleScreenBufferInfo(console().screen(), &info)) {
    return machine().cursorWithoutConsole;
  }
  return {uint8_t(info.dwCursorPosition.Y), uint8_t(info.dwCursorPosition.X)};
}

void SetCursorPosition(CursorPosition position) {
  machine().cursorWithoutConsole = position;
  if (console().present()) {
    SetConsoleCursorPosition(console().screen(), At(position));
  }
}

uint16_t GetCursorShape() { return machine().cursorShape; }

// The console keeps the user's cursor size; the shape only hides or shows.
void SetCursorShape(uint16_t shape) {
  machine().cursorShape = shape;
  CONSOLE_CURSOR_INFO info{};
  if (!console().present() ||
      !GetConsoleCursorInfo(console().screen(), &info)) {
    return;
  }
  info.bVisible = (shape & kCursorHiddenBit) == 0;
  SetConsoleCursorInfo(console().screen(), &info);
}

void ScrollUp(uint8_t lines, Window window, uint8_t attribute) {
  if (!console().present()) return;
  int height = window.bottom - window.top + 1;
  if (lines == 0 || lines >= height) {
    FillWindow(window, attribute);
    return;
  }
  if (ScrollRows(lines, window, attribute) ||
      CopyRowsUp(lines, window, attribute)) {
    return;
  }
  platform_windows::EndForConsoleFailure("scroll");
}

void WriteCharacters(CursorPosition position, const uint8_t* characters,
                     size_t count, uint8_t attribute) {
  if (!console().present() || count == 0) return;
  std::vector<CHAR_INFO> cells;
  cells.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    cells.push_back(CellOf(characters[i], attribute));
  }
  SMALL_RECT rect{SHORT(position.column), SHORT(position.row),
                  SHORT(position.column + count - 1), SHORT(position.row)};
  WriteConsoleOutputW(console().screen(), cells.data(), COORD{SHORT(count), 1},
                      COORD{0, 0}, &rect);
}

// The console has no border.
void SetBorderColor(uint8_t) {}

// Beep sounds on Windows and rings a terminal under Wine, whose console
// keeps a BEL written to it.
void RingBell() { Beep(750, 100); }

bool PeekKeystroke(Keystroke& keystroke) {
  GatherKeys(0);
  if (machine().keys.empty()) GatherKeys(kKeyWaitMilliseconds);
  if (machine().keys.empty()) return false;
  keystroke = machine().keys.front().keystroke;
  return true;
}

Keystroke ReadKeystroke() {
  while (machine().keys.empty()) GatherKeys(kKeyWaitMilliseconds);
  Keystroke keystroke = machine().keys.front().keystroke;
  machine().keys.pop_front();
  return keystroke;
}

void DiscardTypeAhead() {
  GatherKeys(0);
  machine().keys.clear();
  if (console().keyboard() != nullptr) {
    FlushConsoleInputBuffer(console().keyboard());
  }
}

}  // namespace platform

namespace platform_windows {

// What is still in the console's input is taken first, so that the keys go
// back in the order they were typed. A Ctrl-C or Ctrl-Break that came as a
// control event was Kestrova's and stays so.
void GiveBackTypeAhead() {
  platform::GatherKeys(0);
  std::vector<INPUT_RECORD> events;
  for (const platform::TypedKey& key : platform::machine().keys) {
    if (key.hasEvent) events.push_back(key.event);
  }
  platform::machine().keys.clear();
  DWORD written = 0;
  if (!events.empty() && TheConsole().keyboard() != nullptr) {
    WriteConsoleInputW(TheConsole().keyboard(), events.data(),
                       DWORD(events.size()), &written);
  }
}

}  // namespace platform_windows
