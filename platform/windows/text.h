// Code page 437 and UTF-8 meet the console's UTF-16 and code pages here,
// with the command line that Windows gives a program and the test for a
// console handle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace platform_windows {

// Every CP437 byte by its glyph; with kKept, CR and LF stay line ends.
enum class LineEnds { kGlyphs, kKept };
[[nodiscard]] std::wstring WideOfCp437(const uint8_t* bytes, size_t count,
                                       LineEnds lineEnds);

// UTF-8 and UTF-16 both ways; what is malformed becomes U+FFFD.
[[nodiscard]] std::wstring WideOfUtf8(const char* bytes, size_t count);
[[nodiscard]] std::string Utf8OfWide(const wchar_t* text, size_t count);

// The bytes of `text` in the console code page `codePage`; what the code
// page lacks becomes '?', with no look-alike put in its place.
[[nodiscard]] std::string BytesInCodePage(const std::wstring& text,
                                          unsigned codePage);

// The command line after the program's name, which Windows reads up to the
// first blank or, quoted, up to the closing quote; the blank that follows
// the name is kept, as DOS keeps it in a command tail.
[[nodiscard]] const wchar_t* TailOfCommandLine(const wchar_t* line);

// A handle of the console (a screen buffer or the input), not a file, pipe
// or other device: the test for redirection.
[[nodiscard]] bool IsConsole(HANDLE handle);

}  // namespace platform_windows
