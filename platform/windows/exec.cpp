// Running the command interpreter: CreateProcessW with the program, a
// blank, the run switch and the command line exactly as given,
// sharing the console. The child's standard handles are ours, except that
// each one that is the console is Kestrova's screen or the keyboard, so the
// child writes on the screen the program uses; nothing else is inherited.
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/windows/console.h"
#include "platform/windows/text.h"

namespace platform {

namespace {

// An inheritable copy of a handle, closed when the run is over.
class InheritedHandle {
 public:
  explicit InheritedHandle(HANDLE original) {
    if (original == nullptr || original == INVALID_HANDLE_VALUE) return;
    DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(),
                    &handle_, 0, TRUE, DUPLICATE_SAME_ACCESS);
  }
  ~InheritedHandle() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  InheritedHandle(const InheritedHandle&) = delete;
  InheritedHandle& operator=(const InheritedHandle&) = delete;
  [[nodiscard]] HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

HANDLE ChildHandle(DWORD which, HANDLE console) {
  HANDLE handle = GetStdHandle(which);
  return console != nullptr && platform_windows::IsConsole(handle) ? console : handle;
}

// The program's name, quoted when it holds a blank so that the child reads
// its own name whole; the switch and the command line follow as they are.
std::wstring CommandLineOf(const std::wstring& program,
                           const uint8_t* commandLine, size_t length) {
  bool blank = program.find_first_of(L" \t") != std::wstring::npos;
  std::wstring line = blank ? L"\"" + program + L"\"" : program;
  return line + L" " +
         platform_windows::WideOfUtf8(common::kRunSwitch,
                                      common::kRunSwitchLength) +
         platform_windows::WideOfCp437(commandLine, length,
                                       platform_windows::LineEnds::kGlyphs);
}

ProgramResult ResultOfError(DWORD error) {
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY
             ? ProgramResult::kOutOfMemory
             : ProgramResult::kCannotStart;
}

constexpr int kStartAttempts = 4;
constexpr DWORD kStartRetryMilliseconds = 50;

// Starts the child with only `handles` inherited; the error when it could
// not start.
DWORD Start(const std::wstring& program, std::wstring& commandLine,
            const InheritedHandle (&handles)[3], PROCESS_INFORMATION& child) {
  std::vector<HANDLE> inherited;
  for (const InheritedHandle& each : handles) {
    if (each.get() != nullptr) inherited.push_back(each.get());
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto attributes =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    return GetLastError();
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles[0].get();
  startup.StartupInfo.hStdOutput = handles[1].get();
  startup.StartupInfo.hStdError = handles[2].get();
  DWORD flags = 0;
  if (!inherited.empty() &&
      UpdateProcThreadAttribute(
          attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
          inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
    startup.lpAttributeList = attributes;
    flags = EXTENDED_STARTUPINFO_PRESENT;
  }
  // Wine fails a start now and then with ERROR_INTERNAL_ERROR when the
  // machine is busy, and the same start then goes through: that failure
  // alone is tried again, a few times.
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (attempt > 0) Sleep(kStartRetryMilliseconds);
    BOOL started = CreateProcessW(program.c_str(), &commandLine[0], nullptr,
                                  nullptr, !inherited.empty(), flags, nullptr,
                                  nullptr, &startup.StartupInfo, &child);
    error = started ? ERROR_SUCCESS : GetLastError();
    if (error != ERROR_INTERNAL_ERROR) break;
  }
  DeleteProcThreadAttributeList(attributes);
  return error;
}

}  // namespace

ProgramResult RunProgram(const char* program, const uint8_t* commandLine,
                         size_t length) {
  platform_windows::Console& console = platform_windows::TheConsole();
  std::wstring wideProgram = platform_windows::WideOfUtf8(program, strlen(program));
  std::wstring wideLine = CommandLineOf(wideProgram, commandLine, length);
  InheritedHandle handles[3] = {
      InheritedHandle(ChildHandle(STD_INPUT_HANDLE, console.keyboard())),
      InheritedHandle(ChildHandle(STD_OUTPUT_HANDLE, console.screen())),
      InheritedHandle(ChildHandle(STD_ERROR_HANDLE, console.screen())),
  };
  platform_windows::GiveBackTypeAhead();
  console.UseInputModeFound();
  platform_windows::SetChildRunning(true);
  PROCESS_INFORMATION child{};
  DWORD error = Start(wideProgram, wideLine, handles, child);
  if (error == ERROR_SUCCESS) {
    CloseHandle(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hProcess);
  }
  platform_windows::SetChildRunning(false);
  // A child may have made another buffer active.
  console.ShowOwnScreen();
  console.UseOwnInputMode();
  return error == ERROR_SUCCESS ? ProgramResult::kEnded : ResultOfError(error);
}

}  // namespace platform
