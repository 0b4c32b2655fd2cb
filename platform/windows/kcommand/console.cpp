// kcommand's standard output, keys and screen size on the Windows console.
//
// The core's bytes are UTF-8. On the console they are written as UTF-16
// with WriteConsoleW, so that every name shows whatever the code page;
// redirected, they are turned into the console's output code page, as
// Windows programs write text. A key wait reads console key events with
// processed input, line input and echo off (so Ctrl-C is a key) and puts
// the input mode back afterwards.
#include <windows.h>

#include <atomic>
#include <string>

#include "common/utf8.h"
#include "platform/windows/text.h"
#include "platform/windows/write.h"
#include "shell/shell_platform.h"

namespace shell {
namespace {

using platform_windows::IsConsole;

// Standard output or error: UTF-8 in, a character cut by the end of one
// block held back for the next.
class Writer {
 public:
  explicit Writer(DWORD which) : which_(which) {}

  WriteResult Write(ByteView bytes) {
    std::wstring text = TakeWhole(bytes);
    HANDLE handle = GetStdHandle(which_);
    if (IsConsole(handle)) return WriteToConsole(handle, text);
    UINT codePage = GetConsoleOutputCP();
    return WriteBytes(handle, platform_windows::BytesInCodePage(
                                  text, codePage != 0 ? codePage : GetOEMCP()));
  }

 private:
  std::wstring TakeWhole(ByteView bytes) {
    heldBack_.append(bytes.characters(), bytes.length());
    size_t whole = 0;
    while (whole < heldBack_.size()) {
      common::utf8::Decoded decoded = common::utf8::Decode(
          reinterpret_cast<const uint8_t*>(heldBack_.data()) + whole,
          heldBack_.size() - whole, false);
      if (decoded.length == 0) break;
      whole += decoded.length;
    }
    std::wstring text = platform_windows::WideOfUtf8(heldBack_.data(), whole);
    heldBack_.erase(0, whole);
    return text;
  }

  static WriteResult WriteBytes(HANDLE handle, const std::string& bytes) {
    return platform_windows::WriteAll(handle, bytes)
               ? WriteResult::kWritten
               : platform_windows::WriteFailureOf(GetLastError());
  }

  static WriteResult WriteToConsole(HANDLE handle, const std::wstring& text) {
    for (size_t done = 0; done < text.size();) {
      DWORD written = 0;
      if (!WriteConsoleW(handle, text.data() + done, DWORD(text.size() - done),
                         &written, nullptr) ||
          written == 0) {
        return WriteResult::kFailed;
      }
      done += written;
    }
    return WriteResult::kWritten;
  }

  DWORD which_;
  std::string heldBack_;
};

// A key that went down and is a key of its own, not a modifier or lock.
bool IsKeyPress(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) {
    return false;
  }
  switch (event.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return false;
    default:
      return true;
  }
}

// With processed input off Windows sends Ctrl-C as a key; Wine's console on
// a terminal sends the control event instead. The handler is ours from the
// first output on, so that a Ctrl-C that comes once a key wait's prompt is
// written, however soon, is that wait's key; one that comes before ends the
// process at the next output, as Ctrl-C ends a program. Ctrl-Break and the
// other events end the process at once, a key wait's input mode put back
// first.
std::atomic<bool> controlCPressed{false};
std::atomic<HANDLE> keyWaitInput{nullptr};
DWORD keyWaitModeFound = 0;
BOOL WINAPI TakeControlC(DWORD event) {
  if (event == CTRL_C_EVENT) {
    controlCPressed = true;
    return TRUE;
  }
  if (HANDLE input = keyWaitInput) SetConsoleMode(input, keyWaitModeFound);
  return FALSE;
}
constexpr int kControlC = 0x03;
constexpr DWORD kKeyWaitMilliseconds = 50;

void TakeControlEvents() {
  static const bool taken = SetConsoleCtrlHandler(TakeControlC, TRUE) != 0;
  (void)taken;
}

int ReadConsoleKey(HANDLE input) {
  TakeControlEvents();
  DWORD found = 0;
  GetConsoleMode(input, &found);
  keyWaitModeFound = found;
  keyWaitInput = input;
  // Keys as key events: with virtual-terminal input an arrow would come as
  // ESC [ A, and the ESC alone would end the wait.
  SetConsoleMode(
      input, found & ~DWORD(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                            ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT));
  int key = kEndOfInput;
  while (key == kEndOfInput) {
    if (controlCPressed.exchange(false)) {
      key = kControlC;
      break;
    }
    if (WaitForSingleObject(input, kKeyWaitMilliseconds) != WAIT_OBJECT_0) {
      continue;
    }
    INPUT_RECORD event{};
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &event, 1, &count) || count == 0) break;
    if (!IsKeyPress(event)) continue;
    wchar_t character = event.Event.KeyEvent.uChar.UnicodeChar;
    key = character < 0x100 ? int(character) : '?';
  }
  keyWaitInput = nullptr;
  SetConsoleMode(input, found);
  return key;
}

HANDLE ScreenHandle() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(output)) return output;
  static HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  return screen;
}

// The console's window; nothing when there is no console.
SMALL_RECT Window() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(ScreenHandle(), &info)) return {0, 0, -1, -1};
  return info.srWindow;
}

}  // namespace

WriteResult WriteOutput(ByteView bytes) {
  TakeControlEvents();
  if (controlCPressed) ExitProcess(STATUS_CONTROL_C_EXIT);
  static Writer output(STD_OUTPUT_HANDLE);
  return output.Write(bytes);
}

void WriteError(ByteView bytes) {
  static Writer error(STD_ERROR_HANDLE);
  (void)error.Write(bytes);
}

int ReadKey() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(input)) return ReadConsoleKey(input);
  unsigned char byte = 0;
  DWORD count = 0;
  if (!ReadFile(input, &byte, 1, &count, nullptr) || count == 0) {
    return kEndOfInput;
  }
  return byte;
}

// DIR /P pauses whatever standard output is, as cmd.exe's does.
bool StandardOutputIsScreen() { return true; }

// Paging is by the console window's height.
unsigned ScreenRows() { return unsigned(Window().Bottom - Window().Top + 1); }

unsigned ScreenColumns() {
  return unsigned(Window().Right - Window().Left + 1);
}

}  // namespace shell
