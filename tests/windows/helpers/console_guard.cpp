// Runs a program on this console and tells whether it left the console as
// found:
//   console_guard [COMSPEC=value] [CP=number] [FILL=lines] program [arguments]
// It first gives the console a state of its own (text and colours, cursor
// size, code pages, input mode), notes all of it, runs the program sharing
// the console, and then writes on the active buffer "console as found" or
// "console changed:" with each part that differs. Text that the program
// added at the cursor (an error report kept for the user) is no change of
// what was found: that is "console as found, text added". Its exit code is
// the program's. CP= gives the console another code page than 850; FILL=
// writes that many lines more ("line 1", "line 2", ...), so that a console
// of fewer rows starts full with the cursor on its last row.
#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr WORD kGuardColours = 0x1E;
constexpr DWORD kGuardCursorSize = 57;
UINT guardCodePage = 850;
unsigned fillLines = 0;
constexpr DWORD kGuardInputMode =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

struct State {
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  CONSOLE_CURSOR_INFO cursor{};
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  UINT inputCodePage = 0;
  UINT outputCodePage = 0;
  std::vector<CHAR_INFO> cells;
};

HANDLE Open(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

// The state of the active buffer and of the input.
State Note() {
  State state;
  HANDLE screen = Open(L"CONOUT$");
  HANDLE keyboard = Open(L"CONIN$");
  GetConsoleScreenBufferInfo(screen, &state.buffer);
  GetConsoleCursorInfo(screen, &state.cursor);
  GetConsoleMode(screen, &state.outputMode);
  GetConsoleMode(keyboard, &state.inputMode);
  state.inputCodePage = GetConsoleCP();
  state.outputCodePage = GetConsoleOutputCP();
  COORD size = state.buffer.dwSize;
  state.cells.resize(size_t(size.X) * size_t(size.Y));
  for (SHORT row = 0; row < size.Y; ++row) {
    SMALL_RECT rect{0, row, SHORT(size.X - 1), row};
    ReadConsoleOutputW(screen, &state.cells[size_t(row) * size.X],
                       COORD{size.X, 1}, COORD{0, 0}, &rect);
  }
  CloseHandle(screen);
  CloseHandle(keyboard);
  return state;
}

void Prepare() {
  HANDLE screen = Open(L"CONOUT$");
  HANDLE keyboard = Open(L"CONIN$");
  SetConsoleTextAttribute(screen, kGuardColours);
  CONSOLE_CURSOR_INFO cursor{kGuardCursorSize, TRUE};
  SetConsoleCursorInfo(screen, &cursor);
  SetConsoleCP(guardCodePage);
  SetConsoleOutputCP(guardCodePage);
  SetConsoleMode(keyboard, kGuardInputMode);
  std::wstring text = L"The user's own line.\r\n";
  for (unsigned line = 1; line <= fillLines; ++line) {
    text += L"line " + std::to_wstring(line) + L"\r\n";
  }
  DWORD written = 0;
  WriteConsoleW(screen, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(screen);
  CloseHandle(keyboard);
}

// The cells before `end` are the same.
bool SameCells(const State& a, const State& b, size_t end) {
  if (a.cells.size() != b.cells.size()) return false;
  for (size_t i = 0; i < end && i < a.cells.size(); ++i) {
    if (a.cells[i].Char.UnicodeChar != b.cells[i].Char.UnicodeChar ||
        a.cells[i].Attributes != b.cells[i].Attributes) {
      return false;
    }
  }
  return true;
}

bool Same(const SMALL_RECT& a, const SMALL_RECT& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right &&
         a.Bottom == b.Bottom;
}

size_t CursorCell(const State& state) {
  const COORD& cursor = state.buffer.dwCursorPosition;
  return size_t(cursor.Y) * size_t(state.buffer.dwSize.X) + size_t(cursor.X);
}

// Text added from the cursor on moves it on; anything else is a change.
bool OnlyAdded(const State& before, const State& after) {
  return CursorCell(after) >= CursorCell(before);
}

std::wstring Differences(const State& before, const State& after) {
  struct Part {
    const wchar_t* name;
    bool same;
  };
  const Part parts[] = {
      {L" buffer-size", before.buffer.dwSize.X == after.buffer.dwSize.X &&
                            before.buffer.dwSize.Y == after.buffer.dwSize.Y},
      {L" window", Same(before.buffer.srWindow, after.buffer.srWindow)},
      {L" colours", before.buffer.wAttributes == after.buffer.wAttributes},
      {L" cursor-position", OnlyAdded(before, after)},
      {L" cursor-shape", before.cursor.dwSize == after.cursor.dwSize &&
                             before.cursor.bVisible == after.cursor.bVisible},
      {L" input-mode", before.inputMode == after.inputMode},
      {L" output-mode", before.outputMode == after.outputMode},
      {L" code-pages", before.inputCodePage == after.inputCodePage &&
                           before.outputCodePage == after.outputCodePage},
      {L" text", SameCells(before, after, CursorCell(before))},
  };
  std::wstring changed;
  for (const Part& part : parts) {
    if (!part.same) changed += part.name;
  }
  return changed;
}

// The command line after this program's name and the COMSPEC word.
const wchar_t* SkipWord(const wchar_t* line) {
  bool quoted = false;
  for (; *line != 0 && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
    if (*line == L'"') quoted = !quoted;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

// Like a shell, the guard outlives a Ctrl-C or Ctrl-Break meant for the
// program; a handler, unlike ignoring them, is not inherited.
BOOL WINAPI OutliveControlEvents(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

}  // namespace

int main() {
  SetConsoleCtrlHandler(OutliveControlEvents, TRUE);
  const wchar_t* rest = SkipWord(GetCommandLineW());
  if (wcsncmp(rest, L"COMSPEC=", 8) == 0) {
    const wchar_t* end = rest;
    while (*end != 0 && *end != L' ') ++end;
    std::wstring value(rest + 8, end);
    SetEnvironmentVariableW(L"COMSPEC", value.c_str());
    rest = SkipWord(rest);
  }
  if (wcsncmp(rest, L"CP=", 3) == 0) {
    guardCodePage = UINT(wcstoul(rest + 3, nullptr, 10));
    rest = SkipWord(rest);
  }
  if (wcsncmp(rest, L"FILL=", 5) == 0) {
    fillLines = unsigned(wcstoul(rest + 5, nullptr, 10));
    rest = SkipWord(rest);
  }
  Prepare();
  State before = Note();
  std::wstring commandLine = rest;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &child)) {
    return 125;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(child.hProcess, &exitCode);
  State after = Note();
  std::wstring changed = Differences(before, after);
  bool added = CursorCell(after) != CursorCell(before) ||
               !SameCells(before, after, before.cells.size());
  std::wstring report = !changed.empty() ? L"\r\nconsole changed:" + changed
                        : added          ? L"\r\nconsole as found, text added"
                                         : L"\r\nconsole as found";
  report += L"\r\n";
  HANDLE screen = Open(L"CONOUT$");
  DWORD written = 0;
  WriteConsoleW(screen, report.data(), DWORD(report.size()), &written, nullptr);
  return int(exitCode);
}
