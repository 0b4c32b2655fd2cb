// DOS of the Windows machine: the command tail from the process's command
// line, the environment, standard input and output through their handles,
// and the end of the process.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "common/ascii.h"
#include "platform/platform.h"
#include "platform/vt/cp437.h"
#include "platform/vt/standard_input.h"
#include "platform/windows/console.h"
#include "platform/windows/text.h"
#include "platform/windows/write.h"

namespace platform {

namespace {

// The DOS that the services see: new enough for everything they use.
constexpr DosVersion kReportedVersion{common::kReportedDosMajor,
                                       common::kReportedDosMinor};
using common::kCommandTailLimit;
constexpr size_t kCmdCommandLineLimit = 8191;

// DOS critical-error codes for the failures of a Windows handle.
//   error                     code  meaning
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
constexpr uint8_t kReadFault = 0x0B;

bool breakChecking = true;

// True when `error` is one that DOS reports as a critical error.
bool FailCritically(DeviceStatus& status, DWORD error) {
  for (const ErrorRow& row : kCriticalErrors) {
    if (row.error != error) continue;
    status.failed = true;
    status.errorCode = row.code;
    status.characterDevice = false;
    return true;
  }
  return false;
}

bool IsConsoleHandle(DWORD which) {
  return platform_windows::TheConsole().present() &&
         platform_windows::IsConsole(GetStdHandle(which));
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

WriteResult WriteOut(DWORD which, const uint8_t* bytes, size_t count,
                     DeviceStatus& status) {
  status = {};
  std::wstring wide =
      platform_windows::WideOfCp437(bytes, count, platform_windows::LineEnds::kKept);
  std::string text = platform_windows::BytesInCodePage(wide, OutputCodePage());
  if (platform_windows::WriteAll(GetStdHandle(which), text))
    return WriteResult::kWritten;
  DWORD error = GetLastError();
  if (FailCritically(status, error)) return WriteResult::kWritten;
  return platform_windows::WriteFailureOf(error);
}

// The console's own teletype on Kestrova's screen; the text is also kept
// for the user's screen.
void WriteOnScreen(const uint8_t* bytes, size_t count) {
  platform_windows::Console& console = platform_windows::TheConsole();
  std::wstring wide;
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    bool control = byte == common::kCarriageReturn ||
                   byte == common::kLineFeed || byte == common::kBell ||
                   byte == common::kBackspace;
    wide += control ? wchar_t(byte) : wchar_t(platform_vt::GlyphOf(byte));
  }
  DWORD written = 0;
  WriteConsoleW(console.screen(), wide.data(), DWORD(wide.size()), &written,
                nullptr);
  console.KeepForUser(wide);
}

// Standard input in the console's input code page; what CP437 lacks is
// dropped.
class CodePageInput {
 public:
  bool ReadByte(uint8_t& raw, DeviceStatus& status) {
    DWORD count = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), &raw, 1, &count, nullptr)) {
      DWORD error = GetLastError();
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF &&
          !FailCritically(status, error)) {
        status = {true, kReadFault, false};
      }
      return false;
    }
    return count != 0;
  }

  void Decode(uint8_t raw, std::deque<uint8_t>& ready) {
    UINT codePage = InputCodePage();
    if (codePage == CP_UTF8) {
      utf8_.Feed(raw, ready);
      return;
    }
    // A double-byte code page's lead byte waits for the byte after it, which
    // may look like ASCII (5Ch, a backslash) but is no character alone. A
    // byte that cannot follow the lead (CR, 00h) is one of its own, and the
    // lead is dropped.
    wchar_t wide = 0;
    if (haveLead_) {
      haveLead_ = false;
      const char pair[2] = {char(lead_), char(raw)};
      if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, pair, 2, &wide,
                              1) == 1) {
        Push(wide, ready);
        return;
      }
    }
    if (IsDBCSLeadByteEx(codePage, raw)) {
      lead_ = raw;
      haveLead_ = true;
      return;
    }
    const char narrow = char(raw);
    if (MultiByteToWideChar(codePage, 0, &narrow, 1, &wide, 1) == 1) {
      Push(wide, ready);
    }
  }

 private:
  static void Push(wchar_t wide, std::deque<uint8_t>& ready) {
    uint8_t cp437 = 0;
    if (platform_vt::ByteOf(char32_t(wide), cp437)) ready.push_back(cp437);
  }

  platform_vt::InputConverter utf8_;
  uint8_t lead_ = 0;
  bool haveLead_ = false;
};

}  // namespace

DosVersion GetDosVersion() { return kReportedVersion; }

size_t GetCommandTail(uint8_t* bytes) {
  size_t length = 0;
  for (const wchar_t* each = platform_windows::TailOfCommandLine(GetCommandLineW());
       *each != 0 && length < kCommandTailLimit; ++each) {
    // A character outside the first plane is two halves and one '?'.
    if (*each >= 0xDC00 && *each <= 0xDFFF) continue;
    uint8_t cp437 = '?';
    (void)platform_vt::ByteOf(char32_t(*each), cp437);
    bytes[length++] = cp437;
  }
  bytes[length++] = common::kCarriageReturn;
  return length;
}

// Windows holds a value of any length that a command line can take, so
// nothing is too long here.
EnvironmentValue FindEnvironment(const char* name) {
  static std::string value;
  std::wstring wideName = platform_windows::WideOfUtf8(name, std::strlen(name));
  DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (length == 0) return {EnvironmentValue::kAbsent, nullptr};
  std::wstring wide(length, L'\0');
  length = GetEnvironmentVariableW(wideName.c_str(), &wide[0], length);
  value = platform_windows::Utf8OfWide(wide.data(), length);
  return {EnvironmentValue::kFound, value.c_str()};
}

// cmd.exe runs a command line of up to 8,191 characters (CreateProcessW
// takes 32,767 with the program's name), and takes text in quotation marks
// as data.
InterpreterLine InterpreterLineRules() {
  return {kCmdCommandLineLimit, "", ArgumentQuoting::kCmd};
}

const char* DefaultInterpreter() {
  static std::string interpreter = [] {
    wchar_t root[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
      length = GetWindowsDirectoryW(root, MAX_PATH);
    }
    return platform_windows::Utf8OfWide(root, length) + "\\System32\\cmd.exe";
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
bool PrintingFollowsRedirection() { return true; }

bool ReadStandardInput(uint8_t& byte, DeviceStatus& status) {
  static platform_vt::StandardInput<CodePageInput> input;
  return input.Read(byte, status);
}

WriteResult WriteStandardOutput(const uint8_t* bytes, size_t count,
                                DeviceStatus& status) {
  return WriteOut(STD_OUTPUT_HANDLE, bytes, count, status);
}

WriteResult WriteConsoleCharacter(uint8_t character, DeviceStatus& status) {
  if (!StandardOutputIsConsole()) {
    return WriteOut(STD_OUTPUT_HANDLE, &character, 1, status);
  }
  status = {};
  WriteOnScreen(&character, 1);
  return WriteResult::kWritten;
}

void WriteStandardError(const uint8_t* bytes, size_t count) {
  if (IsConsoleHandle(STD_ERROR_HANDLE)) {
    WriteOnScreen(bytes, count);
    return;
  }
  DeviceStatus ignored{};
  (void)WriteOut(STD_ERROR_HANDLE, bytes, count, ignored);
}

void Pause(unsigned milliseconds) { Sleep(milliseconds); }

uint16_t CodeSegment() { return 0; }

uint16_t CodeOffset(const void* address) {
  auto offset = reinterpret_cast<uintptr_t>(address) -
                reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
  return uint16_t(offset & 0xFFFF);
}

void EndProcess(uint8_t exitCode) { platform_windows::EndMachine(exitCode); }

void* AllocateMemory(size_t size) { return std::malloc(size); }
void ReleaseMemory(void* block) { std::free(block); }

}  // namespace platform
