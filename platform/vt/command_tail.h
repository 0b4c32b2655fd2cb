// The command tail between the host's argument words (UTF-8) and the PC's
// code page 437 bytes, both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform_vt {

// The tail DOS would give for `arguments`: a blank before each, UTF-8 turned
// into CP437 ('?' for what has no form), at most 126 characters, then CR.
// `bytes` holds platform::kCommandTailCapacity; returns the bytes written.
[[nodiscard]] size_t CommandTailOf(const std::vector<std::string>& arguments,
                                   uint8_t* bytes);

// The argument words of an interpreter started with `tail` ("/C" and the
// command line): split at the first blank into exactly two words, in UTF-8.
[[nodiscard]] std::vector<std::string> ArgumentWordsOf(const uint8_t* tail,
                                                       size_t length);

}  // namespace platform_vt
