// The values of the attribute extended attributes of ntfs3, ntfs-3g, the
// kernel's CIFS client and Samba, as byte fixtures.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/linux/kcommand/attribute_values.h"

namespace platform_linux {
namespace {

// A uint32 as this machine keeps it in memory, as the kernel hands it out.
std::string HostOrder(uint32_t word) {
  std::string bytes(4, '\0');
  // Copying the object representation keeps the byte order of the build machine: 0x21 becomes 21
  // 00 00 00 on a little-endian one and 00 00 00 21 on a big-endian one. The kHostOrder32 rows
  // therefore hold on both.
  std::memcpy(&bytes[0], &word, 4);
  return bytes;
}

struct ValueCase {
  const char* what;
  AttributeValue form;
  std::string value;
  // std::nullopt means that the bytes do not have the form at all, such as a wrong length; 0x00
  // means a well-formed value without DOS bits. The two must stay distinct.
  std::optional<uint8_t> attributes;
};

TEST(AttributeValueTest, EachFormGivesTheDosBitsItHoldsAndNoOthers) {
  using std::string;
  // Values with NUL bytes are built with an explicit length, since a plain literal would end at
  // its first NUL and the row would test a shorter value. In the row with all bits set, 0x37 is
  // what remains of the low byte 0xFF once 0x08, 0x40 and 0x80 are dropped.
  const ValueCase kCases[] = {
      {"ntfs3 byte: hidden and system", AttributeValue::kOneByte, "\x06", 0x06},
      {"ntfs3 byte: directory and archive", AttributeValue::kOneByte, "\x30",
       0x30},
      // 0x08 is no DOS bit on NTFS, 0x40 device, 0x80 normal.
      {"ntfs3 byte: bits DOS has not", AttributeValue::kOneByte, "\xC8", 0x00},
      {"ntfs3 byte: empty", AttributeValue::kOneByte, "", std::nullopt},
      {"ntfs3 byte: four bytes", AttributeValue::kOneByte, HostOrder(0x02),
       std::nullopt},
      {"ntfs_attrib: read-only and archive", AttributeValue::kHostOrder32,
       HostOrder(0x21), 0x21},
      {"ntfs_attrib: high bits only (compressed, sparse, not indexed)",
       AttributeValue::kHostOrder32, HostOrder(0x2A00), 0x00},
      {"ntfs_attrib: normal with all", AttributeValue::kHostOrder32,
       HostOrder(0xFFFFFFFF), 0x37},
      {"ntfs_attrib: three bytes", AttributeValue::kHostOrder32,
       HostOrder(0x02).substr(0, 3), std::nullopt},
      {"ntfs_attrib: five bytes", AttributeValue::kHostOrder32,
       HostOrder(0x02) + string("\0", 1), std::nullopt},
      {"ntfs_attrib_be: hidden", AttributeValue::kBigEndian32,
       string("\0\0\0\x02", 4), 0x02},
      {"ntfs_attrib_be: read as little-endian it would be hidden",
       AttributeValue::kBigEndian32, string("\x02\0\0\0", 4), 0x00},
      {"ntfs_attrib_be: system and directory", AttributeValue::kBigEndian32,
       string("\0\0\x20\x14", 4), 0x14},
      {"ntfs_attrib_be: two bytes", AttributeValue::kBigEndian32,
       string("\0\x02", 2), std::nullopt},
      {"Samba: hex string", AttributeValue::kSamba, "0x27", 0x27},
      {"Samba: bits DOS has not", AttributeValue::kSamba, "0x880", 0x00},
      {"Samba: not Samba's", AttributeValue::kSamba, "hidden", std::nullopt},
  };
  for (const ValueCase& row : kCases) {
    SCOPED_TRACE(row.what);
    // The size travels with the pointer because NULs are data here, and Samba's "0x27" is passed
    // as four characters without its terminator.
    const auto* bytes = reinterpret_cast<const uint8_t*>(row.value.data());
    EXPECT_EQ(DecodeAttributeValue(row.form, bytes, row.value.size()),
              row.attributes);
  }
}

}  // namespace
}  // namespace platform_linux
