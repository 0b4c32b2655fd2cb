// kcommand.exe: the command line after the program's name is the command
// tail, as on DOS, turned from UTF-16 into the UTF-8 that the core's paths
// and names are kept in.
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/windows/text.h"
#include "shell/kcommand.h"

int main() {
  const wchar_t* tail = platform_windows::TailOfCommandLine(GetCommandLineW());
  std::string utf8 = platform_windows::Utf8OfWide(tail, std::wcslen(tail));
  return shell::RunCommandTail(utf8.data(), utf8.size());
}
