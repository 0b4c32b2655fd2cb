// Samba's user.DOSATTRIB values, as byte fixtures.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/linux/kcommand/dos_attributes.h"

namespace platform_linux {
namespace {

struct DosAttribCase {
  const char* what;
  std::string value;
  std::optional<uint32_t> attributes;
};

// A record after a NUL-terminated string; `text` holds the string and its
// NUL, the rest is spelled out byte by byte, little-endian.
std::string Value(const std::string& text, const std::string& record) {
  return text + record;
}

TEST(DosAttribTest, ReadsTheHexStringAndTheBinaryRecords) {
  using std::string;
  const DosAttribCase kCases[] = {
      {"hex string alone", "0x22", 0x22},
      {"hex string with its NUL", string("0x22\0", 5), 0x22},
      {"upper-case digits", "0X2F", 0x2F},
      {"hex string wins over the record",
       Value(string("0x2\0", 4), string("\3\0\3\0\1\0\0\0\x20\0\0\0", 12)),
       0x2},
      // After "" and its NUL: a pad byte, version and level, two pad bytes,
      // then the valid flags and the attributes.
      {"record version 4 after an empty string",
       Value(string("\0", 1), string("\0\4\0\4\0\0\0\1\0\0\0\x06\0\0\0", 15)),
       0x06},
      {"record version 3, aligned",
       Value(string("\0", 1), string("\0\3\0\3\0\0\0\x01\0\0\0\x27\0\0\0", 15)),
       0x27},
      {"record version 1",
       Value(string("\0", 1), string("\0\1\0\1\0\0\0\x21\0\0\0", 11)), 0x21},
      {"record after a string of odd length",
       Value(string("xy\0", 3), string("\0\4\0\4\0\x0F\0\0\0\x03\0\0\0", 13)),
       0x03},
      {"attributes not marked valid",
       Value(string("\0", 1), string("\0\4\0\4\0\0\0\0\0\0\0\x02\0\0\0", 15)),
       std::nullopt},
      {"unknown version",
       Value(string("\0", 1), string("\0\x09\0\x09\0\0\0\x02\0\0\0", 11)),
       std::nullopt},
      {"truncated record",
       Value(string("\0", 1), string("\0\4\0\4\0\0\0\1\0\0\0\x02\0", 13)),
       std::nullopt},
      {"record version 1 one byte short",
       Value(string("\0", 1), string("\0\1\0\1\0\0\0\x21\0\0", 10)),
       std::nullopt},
      {"truncated version", string("\0\0\4", 3), std::nullopt},
      {"empty value", "", std::nullopt},
      {"no digits", "0x", std::nullopt},
      {"not hex", "0x2G", std::nullopt},
      {"too many digits", "0x123456789", std::nullopt},
      {"not a string Samba writes and no NUL", "hidden", std::nullopt},
  };
  for (const DosAttribCase& row : kCases) {
    SCOPED_TRACE(row.what);
    const auto* bytes = reinterpret_cast<const uint8_t*>(row.value.data());
    EXPECT_EQ(ParseDosAttrib(bytes, row.value.size()), row.attributes);
  }
}

}  // namespace
}  // namespace platform_linux
