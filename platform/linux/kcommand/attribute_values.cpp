/*
 * Turns the raw bytes of one attribute value into DOS bits: the form picks the length check and
 * the byte order, and each accepted word then passes through the same mask.
 */
#include "platform/linux/kcommand/attribute_values.h"

#include <cstring>

#include "platform/linux/kcommand/dos_attributes.h"

namespace platform_linux {
namespace {

constexpr size_t kWordLength = 4;

[[nodiscard]] uint8_t DosBits(uint32_t word) {
  // Bits above the low byte go too: 0x0821 & 0x37 gives 0x21.
  return uint8_t(word & kDosAttributeBits);
}

[[nodiscard]] uint32_t BigEndian32(const uint8_t* bytes) {
  // Widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow int.
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
         uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// The kernel hands the word over as it holds it in memory.
[[nodiscard]] uint32_t HostOrder32(const uint8_t* bytes) {
  uint32_t word = 0;
  // Copied because `value` need not be aligned for a uint32_t.
  std::memcpy(&word, bytes, sizeof(word));
  return word;
}

}  // namespace

std::optional<uint8_t> DecodeAttributeValue(AttributeValue form,
                                            const uint8_t* value,
                                            size_t length) {
  switch (form) {
    case AttributeValue::kOneByte:
      if (length != 1) return std::nullopt;
      return DosBits(value[0]);
    case AttributeValue::kHostOrder32:
      // Checked first, as the read below takes four bytes unconditionally.
      if (length != kWordLength) return std::nullopt;
      return DosBits(HostOrder32(value));
    case AttributeValue::kBigEndian32:
      if (length != kWordLength) return std::nullopt;
      return DosBits(BigEndian32(value));
    case AttributeValue::kSamba: {
      const std::optional<uint32_t> word = ParseDosAttrib(value, length);
      if (!word) return std::nullopt;
      return DosBits(*word);
    }
  }
  return std::nullopt;
}

}  // namespace platform_linux
