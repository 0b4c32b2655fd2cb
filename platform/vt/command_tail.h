// The command tail between the host's argument words (in the locale's
// charset) and the PC's code page 437 bytes, both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vt/charset.h"

namespace platform_vt {

// The tail DOS would give for `arguments`: a blank before each, the
// charset's characters turned into CP437 ('?' for what has no form), at
// most 126 characters, then CR. `bytes` holds platform::kCommandTailCapacity;
// returns the bytes written.
[[nodiscard]] size_t CommandTailOf(const std::vector<std::string>& arguments,
                                   uint8_t* bytes,
                                   const Charset& charset = Charset());

// The argument words of an interpreter started with the run switch and
// `commandLine`: the switch without its blank, and the line as one word, in
// the charset ('?' for a glyph it lacks).
[[nodiscard]] std::vector<std::string> ArgumentWordsOf(
    const uint8_t* commandLine, size_t length,
    const Charset& charset = Charset());

}  // namespace platform_vt
