// The decoders of every attribute value that Linux file systems hand out
// (ntfs3's one byte, the four-byte words of ntfs3, ntfs-3g and CIFS in
// either byte order, Samba's user.DOSATTRIB), on values of any bytes and any
// length, each in a block of exactly its size so that a read past the value
// is caught. The first byte of an input picks the form, the rest is the
// value.
//
// Properties: no read outside the value; the same value always gives the
// same answer; only DOS bits are given; a fixed-size form takes only its
// own size, and gives no bit that its word does not hold; no bit is set that
// no byte of the value (or, in Samba's text, no hexadecimal digit) holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/linux/kcommand/attribute_values.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using platform_linux::AttributeValue;

constexpr AttributeValue kForms[] = {
    AttributeValue::kOneByte,
    AttributeValue::kHostOrder32,
    AttributeValue::kBigEndian32,
    AttributeValue::kSamba,
};

// The bits that any byte, or any hexadecimal digit, of the value holds.
uint8_t BitsAnywhere(const uint8_t* value, size_t length) {
  uint8_t bits = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = value[i];
    bits |= c;
    if (c >= '0' && c <= '9') bits |= uint8_t(c - '0');
    if (c >= 'a' && c <= 'f') bits |= uint8_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') bits |= uint8_t(c - 'A' + 10);
  }
  return bits;
}

// The word of a fixed-size form, read here byte by byte.
std::optional<uint32_t> FixedWord(AttributeValue form, const uint8_t* value,
                                  size_t length) {
  switch (form) {
    case AttributeValue::kOneByte:
      if (length != 1) return std::nullopt;
      return value[0];
    case AttributeValue::kHostOrder32: {
      if (length != 4) return std::nullopt;
      uint32_t word = 0;
      std::memcpy(&word, value, 4);
      return word;
    }
    case AttributeValue::kBigEndian32:
      if (length != 4) return std::nullopt;
      return uint32_t(value[0]) << 24 | uint32_t(value[1]) << 16 |
             uint32_t(value[2]) << 8 | value[3];
    case AttributeValue::kSamba:
      break;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const AttributeValue form = kForms[data[0] % std::size(kForms)];
  const size_t length = size - 1;
  std::unique_ptr<uint8_t[]> value(new uint8_t[length]);
  std::memcpy(value.get(), data + 1, length);
  const std::optional<uint8_t> first =
      platform_linux::DecodeAttributeValue(form, value.get(), length);
  const std::optional<uint8_t> second =
      platform_linux::DecodeAttributeValue(form, value.get(), length);
  fuzz::Require(first == second, "the same value, the same attributes");
  if (!first) return 0;
  fuzz::Require((*first & ~platform_linux::kDosAttributeBits) == 0,
                "only DOS bits");
  fuzz::Require((*first & ~BitsAnywhere(value.get(), length)) == 0,
                "no bit that the value does not hold");
  if (form != AttributeValue::kSamba) {
    const std::optional<uint32_t> word = FixedWord(form, value.get(), length);
    fuzz::Require(word.has_value(), "a fixed form takes its own size only");
    fuzz::Require(*first == (*word & platform_linux::kDosAttributeBits),
                  "a fixed form gives the DOS bits of its word");
  }
  return 0;
}
