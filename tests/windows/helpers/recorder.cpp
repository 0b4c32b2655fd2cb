// A command interpreter that only records: appends the command line that
// CreateProcessW handed it, in UTF-8, as one line of the file named by
// KESTROVA_RECORD, and ends at once.
#include <windows.h>

#include <string>

int main() {
  wchar_t path[MAX_PATH];
  if (GetEnvironmentVariableW(L"KESTROVA_RECORD", path, MAX_PATH) == 0) {
    return 2;
  }
  const wchar_t* line = GetCommandLineW();
  int length =
      WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, -1, &utf8[0], length, nullptr, nullptr);
  utf8.back() = '\n';
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  BOOL ok = WriteFile(file, utf8.data(), DWORD(utf8.size()), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 4;
}
