// The DOS attributes that Samba keeps in the user.DOSATTRIB extended
// attribute of a file, read from the value's bytes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform_linux {

// The attribute bits stored in a user.DOSATTRIB value, or nothing when the
// value is not one of the forms below or is cut short.
//
// The value is a string, NUL-terminated or running to the end: either the
// attributes in hexadecimal ("0x22"), which is taken when present, or
// empty. A NUL-terminated string may be followed by a binary record, all
// numbers little-endian: at the next 2-byte boundary a uint16 version and
// a uint16 level; at the next 4-byte boundary, for versions 1 and 2 the
// uint32 attributes, for versions 3, 4 and 5 a uint32 of valid flags (bit 0
// set when the attributes are valid) and then the uint32 attributes.
[[nodiscard]] std::optional<uint32_t> ParseDosAttrib(const uint8_t* value,
                                                     size_t length);

}  // namespace platform_linux
