/*
 * Turns the raw bytes of the value into attribute bits in up to two attempts. ParseDosAttrib
 * measures the leading text and gives it to ParseHex; when that yields nothing and a NUL ended the
 * text, ParseRecord reads the binary record behind it. Lengths are checked before bytes are read,
 * and failure is nullopt, which stays distinct from a stored value of zero.
 */
#include "platform/linux/kcommand/dos_attributes.h"

namespace platform_linux {
namespace {

constexpr uint32_t kAttributesValid = 0x1;
constexpr size_t kMostHexDigits = 8;

[[nodiscard]] int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" and one to eight hexadecimal digits, nothing else.
[[nodiscard]] std::optional<uint32_t> ParseHex(const uint8_t* text,
                                               size_t length) {
  // Checked first so that text[0] and text[1] exist; the upper limit keeps the shifts below from
  // pushing bits out of 32.
  if (length < 3 || length > 2 + kMostHexDigits) return std::nullopt;
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 2; i < length; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    // "0x22" gives 2, then 2 << 4 | 2 = 34.
    value = value << 4 | uint32_t(digit);
  }
  return value;
}

[[nodiscard]] uint32_t Little16(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

[[nodiscard]] uint32_t Little32(const uint8_t* bytes) {
  return Little16(bytes) | Little16(bytes + 2) << 16;
}

[[nodiscard]] size_t AlignUp(size_t offset, size_t boundary) {
  return (offset + boundary - 1) / boundary * boundary;
}

// The binary record that starts at `offset`.
[[nodiscard]] std::optional<uint32_t> ParseRecord(const uint8_t* value,
                                                  size_t length,
                                                  size_t offset) {
  // Boundaries count from the start of the value, not from its address in memory. After an empty
  // string the offset is 1, so the version is read at 2 and the fields start at 8.
  offset = AlignUp(offset, 2);
  if (offset + 4 > length) return std::nullopt;
  const uint32_t version = Little16(value + offset);
  offset = AlignUp(offset + 4, 4);
  if (version == 1 || version == 2) {
    if (offset + 4 > length) return std::nullopt;
    return Little32(value + offset);
  }
  if (version >= 3 && version <= 5) {
    if (offset + 8 > length) return std::nullopt;
    if ((Little32(value + offset) & kAttributesValid) == 0) return std::nullopt;
    return Little32(value + offset + 4);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> ParseDosAttrib(const uint8_t* value, size_t length) {
  size_t textLength = 0;
  while (textLength < length && value[textLength] != 0) ++textLength;
  if (const auto fromText = ParseHex(value, textLength)) return fromText;
  if (textLength == length) return std::nullopt;  // no NUL, no record
  return ParseRecord(value, length, textLength + 1);
}

}  // namespace platform_linux
