// UTF-8, decoded strictly: overlong forms, surrogates, values past U+10FFFF
// and stray continuation bytes are invalid. An invalid sequence covers only
// the bytes that could still have begun a character (the maximal subpart),
// so it never swallows the byte after it: an Enter behind a broken lead
// byte is still an Enter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common {
namespace utf8 {

constexpr char32_t kInvalid = 0xFFFFFFFF;
constexpr size_t kLongest = 4;

struct Decoded {
  size_t length;       // bytes taken; 0: a valid start, more bytes needed
  char32_t character;  // kInvalid for a malformed sequence
};

namespace detail {
// Lead bytes and the range that their first continuation byte must lie in.
struct Lead {
  uint8_t first;
  uint8_t last;
  uint8_t length;
  uint8_t lowestSecond;
  uint8_t highestSecond;
};
//  first  last  length  second byte range
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};
}  // namespace detail

// The character at the front of `bytes`. Unless `finished`, a valid start
// cut short by the end of the bytes asks for more ({0, kInvalid}); when
// finished, it is invalid.
[[nodiscard]] constexpr Decoded Decode(const uint8_t* bytes, size_t available,
                                       bool finished) {
  if (available == 0) return {0, kInvalid};
  const uint8_t lead = bytes[0];
  if (lead < 0x80) return {1, lead};
  for (const detail::Lead& row : detail::kLeads) {
    if (lead < row.first || lead > row.last) continue;
    char32_t character = lead & (0x7F >> row.length);
    for (size_t i = 1; i < row.length; ++i) {
      if (i == available)
        return finished ? Decoded{i, kInvalid} : Decoded{0, kInvalid};
      const uint8_t byte = bytes[i];
      const uint8_t lowest = i == 1 ? row.lowestSecond : 0x80;
      const uint8_t highest = i == 1 ? row.highestSecond : 0xBF;
      if (byte < lowest || byte > highest) return {i, kInvalid};
      character = character << 6 | (byte & 0x3F);
    }
    return {row.length, character};
  }
  return {1, kInvalid};
}

// Writes the UTF-8 form of a valid character; returns its length (0 for a
// surrogate or a value past U+10FFFF).
[[nodiscard]] constexpr size_t Encode(char32_t character, uint8_t* out) {
  if (character < 0x80) {
    out[0] = uint8_t(character);
    return 1;
  }
  if (character < 0x800) {
    out[0] = uint8_t(0xC0 | character >> 6);
    out[1] = uint8_t(0x80 | (character & 0x3F));
    return 2;
  }
  if (character >= 0xD800 && character <= 0xDFFF) return 0;
  if (character < 0x10000) {
    out[0] = uint8_t(0xE0 | character >> 12);
    out[1] = uint8_t(0x80 | (character >> 6 & 0x3F));
    out[2] = uint8_t(0x80 | (character & 0x3F));
    return 3;
  }
  if (character > 0x10FFFF) return 0;
  out[0] = uint8_t(0xF0 | character >> 18);
  out[1] = uint8_t(0x80 | (character >> 12 & 0x3F));
  out[2] = uint8_t(0x80 | (character >> 6 & 0x3F));
  out[3] = uint8_t(0x80 | (character & 0x3F));
  return 4;
}

// Takes the characters that `decode` (a function like Decode, of the bytes
// and their count) completes at the front of the `length` bytes `pending`
// holds, into `characters`, and moves what is left to the front. Returns
// how many it took.
template <typename DecodeFunction>
[[nodiscard]] size_t TakeCompleted(uint8_t* pending, size_t& length,
                                   DecodeFunction decode,
                                   char32_t* characters) {
  size_t count = 0;
  while (length != 0) {
    const Decoded decoded = decode(pending, length);
    if (decoded.length == 0) break;
    characters[count++] = decoded.character;
    for (size_t i = decoded.length; i < length; ++i) {
      pending[i - decoded.length] = pending[i];
    }
    length -= decoded.length;
  }
  return count;
}

// The same rules for input that arrives one byte at a time.
class StreamDecoder {
 public:
  // The characters (kInvalid for a malformed sequence) that `byte`
  // completes: none, one, or two when it ends a sequence cut short and is
  // a character of its own.
  [[nodiscard]] size_t Feed(uint8_t byte, char32_t (&characters)[2]) {
    pending_[pendingLength_++] = byte;
    return TakeCompleted(
        pending_, pendingLength_,
        [](const uint8_t* bytes, size_t available) {
          return Decode(bytes, available, false);
        },
        characters);
  }
  // A sequence still waiting for bytes when the input ends is invalid.
  [[nodiscard]] bool Finish() {
    const bool cutShort = pendingLength_ != 0;
    pendingLength_ = 0;
    return cutShort;
  }

 private:
  uint8_t pending_[kLongest] = {};
  size_t pendingLength_ = 0;
};

}  // namespace utf8
}  // namespace common
