// DOS of the Windows machine: the command tail from the process's command
// line, the environment, standard input and output through their handles,
// and the end of the process.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/host/cp437.h"
#include "platform/platform.h"
#include "platform/windows/console.h"
#include "platform/windows/text.h"

namespace platform {

namespace {

// The DOS that the services see: new enough for everything they use.
constexpr DosVersion kReportedVersion{7, 10};
// DOS keeps at most 126 characters of a command tail before its CR.
constexpr size_t kTailCharacters = 126;
constexpr uint8_t kCarriageReturn = 0x0D;

// DOS critical-error codes for the failures of a Windows handle.
//   code  meaning
struct ErrorRow {
  DWORD error;
  uint8_t code;
};
constexpr ErrorRow kCriticalErrors[] = {
    {ERROR_WRITE_PROTECT, 0x00},      // write-protected disk
    {ERROR_BAD_UNIT, 0x01},           // unit unknown to the driver
    {ERROR_NOT_READY, 0x02},          // drive not ready
    {ERROR_SHARING_VIOLATION, 0x0D},  // sharing violation
    {ERROR_LOCK_VIOLATION, 0x0E},     // lock violation
};
constexpr uint8_t kWriteFault = 0x0A;
constexpr uint8_t kReadFault = 0x0B;

bool breakChecking = true;

void Fail(DeviceStatus& status, DWORD error, uint8_t otherwise) {
  status.failed = true;
  status.errorCode = otherwise;
  status.characterDevice = false;
  for (const ErrorRow& row : kCriticalErrors) {
    if (row.error == error) status.errorCode = row.code;
  }
}

bool IsConsoleHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  return windows::TheConsole().present() && handle != nullptr &&
         handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// Redirected text is in the console's code page, as Windows programs write
// it; without a console, in the OEM code page.
UINT OutputCodePage() {
  UINT codePage = GetConsoleOutputCP();
  return codePage != 0 ? codePage : GetOEMCP();
}
UINT InputCodePage() {
  UINT codePage = GetConsoleCP();
  return codePage != 0 ? codePage : GetOEMCP();
}

void WriteOut(const std::string& bytes, DeviceStatus& status) {
  status = {};
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  for (size_t done = 0; done < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(out, bytes.data() + done, DWORD(bytes.size() - done),
                   &written, nullptr) ||
        written == 0) {
      Fail(status, GetLastError(), kWriteFault);
      return;
    }
    done += written;
  }
}

// Standard input is read a byte at a time, so that a child started later
// finds every byte we did not use; the input code page is turned into
// CP437 on the way, and what CP437 lacks is dropped.
class StandardInput {
 public:
  bool Read(uint8_t& byte, DeviceStatus& status) {
    status = {};
    while (ready_.empty()) {
      uint8_t raw = 0;
      DWORD count = 0;
      if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &raw, 1, &count, nullptr)) {
        DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
          return false;
        }
        Fail(status, error, kReadFault);
        return false;
      }
      if (count == 0) return false;
      Decode(raw);
    }
    byte = ready_.front();
    ready_.pop_front();
    return true;
  }

 private:
  void Decode(uint8_t raw) {
    char32_t characters[2];
    int decoded = 0;
    if (InputCodePage() == CP_UTF8) {
      decoded = utf8_.Feed(raw, characters);
    } else {
      wchar_t wide = 0;
      char narrow = char(raw);
      if (MultiByteToWideChar(InputCodePage(), 0, &narrow, 1, &wide, 1) == 1) {
        characters[decoded++] = wide;
      }
    }
    for (int i = 0; i < decoded; ++i) {
      uint8_t cp437 = 0;
      if (host::ByteOf(characters[i], cp437)) ready_.push_back(cp437);
    }
  }

  host::Utf8Decoder utf8_;
  std::deque<uint8_t> ready_;
};

// The command line after the program's name, which Windows reads up to
// the first blank or, quoted, up to the closing quote.
const wchar_t* TailOfCommandLine(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != 0 && *line != L'"') ++line;
    if (*line == L'"') ++line;
    return line;
  }
  while (*line != 0 && *line != L' ' && *line != L'\t') ++line;
  return line;
}

}  // namespace

DosVersion GetDosVersion() { return kReportedVersion; }

size_t GetCommandTail(uint8_t* bytes) {
  size_t length = 0;
  for (const wchar_t* each = TailOfCommandLine(GetCommandLineW());
       *each != 0 && length < kTailCharacters; ++each) {
    // A character outside the first plane is two halves and one '?'.
    if (*each >= 0xDC00 && *each <= 0xDFFF) continue;
    uint8_t cp437 = '?';
    (void)host::ByteOf(char32_t(*each), cp437);
    bytes[length++] = cp437;
  }
  bytes[length++] = kCarriageReturn;
  return length;
}

bool GetEnvironment(const char* name, char* value, size_t capacity) {
  std::wstring wideName = windows::WideOfUtf8(name, std::strlen(name));
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (length == 0 || capacity == 0) return false;
  std::wstring wide(length, L'\0');
  length = GetEnvironmentVariableW(wideName.c_str(), &wide[0], length);
  std::string utf8 = windows::Utf8OfWide(wide.data(), length);
  std::strncpy(value, utf8.c_str(), capacity - 1);
  value[capacity - 1] = 0;
  return true;
}

const char* DefaultInterpreter() {
  static std::string interpreter = [] {
    wchar_t root[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
      length = GetWindowsDirectoryW(root, MAX_PATH);
    }
    return windows::Utf8OfWide(root, length) + "\\System32\\cmd.exe";
  }();
  return interpreter.c_str();
}

// Only the setting is kept: Ctrl-C reaches us as a key with processed input
// off, and the control handler is in force for the whole run, so that the
// console is given back on every way out.
bool GetBreakChecking() { return breakChecking; }
void SetBreakChecking(bool on) { breakChecking = on; }
void InstallHandlers() {}
void RestoreHandlers() {}

bool StandardInputIsConsole() { return IsConsoleHandle(STD_INPUT_HANDLE); }
bool StandardOutputIsConsole() { return IsConsoleHandle(STD_OUTPUT_HANDLE); }

bool ReadStandardInput(uint8_t& byte, DeviceStatus& status) {
  static StandardInput input;
  return input.Read(byte, status);
}

void WriteStandardOutput(const uint8_t* bytes, size_t count,
                         DeviceStatus& status) {
  std::wstring wide =
      windows::WideOfCp437(bytes, count, windows::LineEnds::kKept);
  WriteOut(windows::BytesInCodePage(wide, OutputCodePage()), status);
}

// On the console, the console's own teletype on Kestrova's screen; the text
// is also kept for the user's screen.
void WriteConsoleCharacter(uint8_t character, DeviceStatus& status) {
  if (!StandardOutputIsConsole()) {
    WriteStandardOutput(&character, 1, status);
    return;
  }
  status = {};
  bool control = character == '\r' || character == '\n' || character == 0x07 ||
                 character == 0x08;
  wchar_t wide =
      control ? wchar_t(character) : wchar_t(host::GlyphOf(character));
  DWORD written = 0;
  WriteConsoleW(windows::TheConsole().screen(), &wide, 1, &written, nullptr);
  windows::TheConsole().KeepForUser(wide);
}

void Pause(unsigned milliseconds) { Sleep(milliseconds); }

uint16_t CodeSegment() { return 0; }

uint16_t CodeOffset(const void* address) {
  auto offset = reinterpret_cast<uintptr_t>(address) -
                reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  return uint16_t(offset & 0xFFFF);
}

void EndProcess(uint8_t exitCode) { windows::EndMachine(exitCode); }

void* AllocateMemory(size_t size) { return std::malloc(size); }
void ReleaseMemory(void* block) { std::free(block); }

}  // namespace platform
