// The DOS attributes in the values that Linux file systems hand out for a
// file through its extended attributes, read from the value's bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform_linux {

// The forms of those values.
enum class AttributeValue : uint8_t {
  // The kernel's ntfs3 driver, system.dos_attrib: exactly one byte, the low
  // byte of the NTFS attributes.
  kOneByte,
  // ntfs3 and ntfs-3g, system.ntfs_attrib; the kernel's CIFS client,
  // user.cifs.dosattrib: exactly four bytes, a uint32 in the byte order of
  // this machine.
  kHostOrder32,
  // ntfs3 and ntfs-3g, system.ntfs_attrib_be: exactly four bytes, a uint32
  // big-endian.
  kBigEndian32,
  // Samba (and Wine), user.DOSATTRIB: see ParseDosAttrib.
  kSamba,
};

// The DOS bits that Windows' attribute words share with a DOS directory
// entry: read-only, hidden, system, directory and archive. The others
// (volume label, and NTFS's compressed, sparse, reparse point...) are never
// given.
constexpr uint8_t kDosAttributeBits = 0x37;

// The DOS bits of `value` in `form`, or nothing when the value is not of
// that form (cut short, too long, not Samba's text or record). Only bits
// that the value holds are ever set.
[[nodiscard]] std::optional<uint8_t> DecodeAttributeValue(AttributeValue form,
                                                          const uint8_t* value,
                                                          size_t length);

}  // namespace platform_linux
