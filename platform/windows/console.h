// The Windows console under Kestrova, and its one owner.
//
// Kestrova draws on a screen buffer of its own, made the size of the
// console's visible window and filled with what that window showed, so that
// the program starts where the user's prompt left the cursor. The user's
// buffer is never written: at every way out its buffer becomes the active
// one again, with its size, window, scrollback, cursor and colours as found,
// and the input mode and code pages are put back.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/platform.h"

namespace platform_windows {

enum class Taken { kOwnScreen, kNoConsole, kTooSmall };

class Console {
 public:
  // Takes the console over, unless the process has none or its window is
  // too small for the title screen.
  Taken Take();
  // Gives back everything taken. Safe to call more than once, and from the
  // console's control handler thread.
  void GiveBack();

  [[nodiscard]] bool present() const { return screen_ != nullptr; }
  // Kestrova's screen buffer, the keyboard, and the screen's size.
  [[nodiscard]] HANDLE screen() const { return screen_; }
  [[nodiscard]] HANDLE keyboard() const { return keyboard_; }
  [[nodiscard]] uint8_t columns() const { return columns_; }
  [[nodiscard]] uint8_t rows() const { return rows_; }

  // Input with processed input, line editing and echo off, so that Ctrl-C
  // arrives as a key; or the mode as found, for a child.
  void UseOwnInputMode();
  void UseInputModeFound();
  // Makes Kestrova's buffer the active one again after a child.
  void ShowOwnScreen();

  // Console text kept for the user's own buffer, where it is written when
  // the console is given back: the run-time error report, which would
  // otherwise vanish with Kestrova's buffer.
  void KeepForUser(const std::wstring& text) { keptForUser_ += text; }

 private:
  bool MakeScreen(const CONSOLE_SCREEN_BUFFER_INFO& found);
  void CopyWindow(const SMALL_RECT& window);

  HANDLE userScreen_ = nullptr;
  HANDLE screen_ = nullptr;
  HANDLE keyboard_ = nullptr;
  uint8_t columns_ = 80;
  uint8_t rows_ = 25;
  DWORD inputModeFound_ = 0;
  bool haveInputMode_ = false;
  UINT inputCodePageFound_ = 0;
  UINT outputCodePageFound_ = 0;
  std::wstring keptForUser_;
  std::atomic<bool> givenBack_{false};
};

Console& TheConsole();

// A Ctrl-Break or Ctrl-C that arrived as a control event since the last
// look, as the keystroke it stands for.
[[nodiscard]] bool TakeControlKey(platform::Keystroke& keystroke);
// While a child runs, control events are the child's.
void SetChildRunning(bool running);
// Puts the keys typed ahead and not read back into the console's input,
// for a child to read, as they would wait in a PC's BIOS.
void GiveBackTypeAhead();
void InstallControlHandler();

// Takes the console over, or ends the process with a message when its
// window is too small.
void StartMachine();

[[noreturn]] void EndMachine(int exitCode);

// Ends the process with exit code 1 when the console refused to `what`
// every way it was asked, naming the failure on the user's own buffer: the
// screen can no longer show what the program writes.
[[noreturn]] void EndForConsoleFailure(const char* what);

}  // namespace platform_windows
