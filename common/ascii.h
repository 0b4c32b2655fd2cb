// The ASCII control characters and character tests that every layer uses,
// on every machine and with both toolchains.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// ---- Control characters -----------------------------------------------------
//   name                               byte   key or role
constexpr uint8_t kNul = 0x00;             // NUL, extended-key marker
constexpr uint8_t kControlC = 0x03;        // Ctrl-C
constexpr uint8_t kBell = 0x07;            // BEL
constexpr uint8_t kBackspace = 0x08;       // BS, Ctrl-H
constexpr uint8_t kTab = 0x09;             // HT, Ctrl-I
constexpr uint8_t kLineFeed = 0x0A;        // LF
constexpr uint8_t kFormFeed = 0x0C;        // FF
constexpr uint8_t kCarriageReturn = 0x0D;  // CR, Enter
constexpr uint8_t kControlZ = 0x1A;        // SUB, DOS end of file
constexpr uint8_t kEscape = 0x1B;          // ESC
constexpr uint8_t kSpace = 0x20;           // the blank
constexpr uint8_t kDelete = 0x7F;          // DEL

[[nodiscard]] constexpr bool IsControl(uint8_t byte) {
  return byte < kSpace || byte == kDelete;
}

[[nodiscard]] constexpr bool IsDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

// Only the letters a to z: bytes above 7Fh are code page 437 or UTF-8 and
// keep their case.
[[nodiscard]] constexpr uint8_t ToUpper(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? uint8_t(byte - ('a' - 'A')) : byte;
}
[[nodiscard]] constexpr char ToUpper(char byte) {
  return char(ToUpper(uint8_t(byte)));
}

// The bytes before the terminating NUL.
[[nodiscard]] constexpr size_t Length(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

}  // namespace common
