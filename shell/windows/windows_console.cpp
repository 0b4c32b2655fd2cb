// kcommand's standard output, keys and screen size on the Windows console.
//
// The core's bytes are UTF-8. On the console they are written as UTF-16
// with WriteConsoleW, so that every name shows whatever the code page;
// redirected, they are turned into the console's output code page, as
// Windows programs write text. A key wait reads console key events with
// processed input, line input and echo off (so Ctrl-C is a key) and puts
// the input mode back afterwards.
#include <windows.h>

#include <string>

#include "common/utf8.h"
#include "platform/windows/text.h"
#include "shell/shell_platform.h"

namespace shell_platform {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// The bytes of a character cut by the end of one block, for the next.
std::string heldBack;

// Splits off the bytes at the end that begin a character not finished yet.
std::string TakeWhole(const char* bytes, size_t count) {
  std::string whole = heldBack;
  whole.append(bytes, count);
  size_t at = 0;
  while (at < whole.size()) {
    common::utf8::Decoded decoded = common::utf8::Decode(
        reinterpret_cast<const uint8_t*>(whole.data()) + at, whole.size() - at,
        false);
    if (decoded.length == 0) break;
    at += decoded.length;
  }
  heldBack = whole.substr(at);
  whole.resize(at);
  return whole;
}

bool WriteHandle(HANDLE handle, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data() + done, DWORD(bytes.size() - done),
                   &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool WriteConsoleText(HANDLE handle, const std::wstring& text) {
  for (size_t done = 0; done < text.size();) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data() + done, DWORD(text.size() - done),
                       &written, nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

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

int ReadConsoleKey(HANDLE input) {
  DWORD found = 0;
  GetConsoleMode(input, &found);
  SetConsoleMode(input, found & ~DWORD(ENABLE_PROCESSED_INPUT |
                                       ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  int key = kEndOfInput;
  for (;;) {
    INPUT_RECORD event{};
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &event, 1, &count) || count == 0) break;
    if (!IsKeyPress(event)) continue;
    wchar_t character = event.Event.KeyEvent.uChar.UnicodeChar;
    key = character < 0x100 ? int(character) : '?';
    break;
  }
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

SMALL_RECT Window() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(ScreenHandle(), &info)) return {0, 0, -1, -1};
  return info.srWindow;
}

}  // namespace

Machine ThisMachine() { return Machine::kDos; }

bool WriteOutput(const char* bytes, size_t count) {
  std::string whole = TakeWhole(bytes, count);
  std::wstring text = windows::WideOfUtf8(whole.data(), whole.size());
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(output)) return WriteConsoleText(output, text);
  UINT codePage = GetConsoleOutputCP();
  return WriteHandle(output, windows::BytesInCodePage(
                                 text, codePage != 0 ? codePage : GetOEMCP()));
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

unsigned ScreenRows() { return unsigned(Window().Bottom - Window().Top + 1); }

unsigned ScreenColumns() {
  return unsigned(Window().Right - Window().Left + 1);
}

}  // namespace shell_platform
