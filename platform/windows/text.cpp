#include "platform/windows/text.h"

#include <windows.h>

#include "common/ascii.h"
#include "platform/vt/cp437.h"

namespace platform_windows {

std::wstring WideOfCp437(const uint8_t* bytes, size_t count,
                         LineEnds lineEnds) {
  std::wstring wide;
  wide.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    bool lineEnd =
        bytes[i] == common::kCarriageReturn || bytes[i] == common::kLineFeed;
    wide += lineEnds == LineEnds::kKept && lineEnd
                ? wchar_t(bytes[i])
                : wchar_t(platform_vt::GlyphOf(bytes[i]));
  }
  return wide;
}

std::wstring WideOfUtf8(const char* bytes, size_t count) {
  if (count == 0) return {};
  // The count is explicit, so the length includes no terminating zero.
  int length = MultiByteToWideChar(CP_UTF8, 0, bytes, int(count), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes, int(count), &wide[0], length);
  return wide;
}

std::string Utf8OfWide(const wchar_t* text, size_t count) {
  if (count == 0) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text, int(count), nullptr, 0,
                                   nullptr, nullptr);
  std::string bytes(size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, int(count), &bytes[0], length, nullptr,
                      nullptr);
  return bytes;
}

std::string BytesInCodePage(const std::wstring& text, unsigned codePage) {
  if (text.empty()) return {};
  // The UTF code pages take no default character and no flags. Elsewhere a
  // missing character is '?', never a look-alike (A macron as A, a fullwidth
  // backslash as a path separator).
  bool utf = codePage == CP_UTF8 || codePage == CP_UTF7;
  const char* unknown = utf ? nullptr : "?";
  DWORD flags = utf ? 0 : WC_NO_BEST_FIT_CHARS;
  int length =
      WideCharToMultiByte(codePage, flags, text.data(), int(text.size()),
                          nullptr, 0, unknown, nullptr);
  // When Windows cannot convert to this code page the length is 0, and the text comes back as
  // UTF-8 rather than being lost.
  if (length <= 0) return Utf8OfWide(text.data(), text.size());
  std::string bytes(size_t(length), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), int(text.size()), &bytes[0],
                      length, unknown, nullptr);
  return bytes;
}

// Returns a pointer into `line`, not a copy: for "a b.exe" /x, quotes included, it points at the
// blank before /x.
const wchar_t* TailOfCommandLine(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != 0 && *line != L'"') ++line;
    // Without a closing quote the tail is empty.
    return *line == L'"' ? line + 1 : line;
  }
  while (*line != 0 && *line != L' ' && *line != L'\t') ++line;
  return line;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // FILE_TYPE_CHAR also covers NUL and serial ports; GetConsoleMode fails for those.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

}  // namespace platform_windows
