// Code page 437 and UTF-8, both ways.
//
// Properties: every byte's glyph is one valid UTF-8 character that leads
// back to the byte (00h, drawn blank, excepted); TextToUtf8 gives valid
// UTF-8 that reads back character for character; and a character that
// ByteOf accepts is ASCII kept as it is or exactly the glyph of the byte
// it gives, so that nothing else (surrogates, values past U+10FFFF) has a
// CP437 form.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/utf8.h"
#include "platform/vt/cp437.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using common::utf8::Decode;
using common::utf8::kInvalid;

void CheckBytesToUtf8(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::string glyph;
    platform_vt::AppendGlyph(bytes[i], glyph);
    const auto* encoded = reinterpret_cast<const uint8_t*>(glyph.data());
    const common::utf8::Decoded decoded = Decode(encoded, glyph.size(), true);
    fuzz::Require(decoded.length == glyph.size() &&
                      decoded.character == platform_vt::GlyphOf(bytes[i]),
                  "a glyph is one UTF-8 character");
    uint8_t back = 0;
    fuzz::Require(platform_vt::ByteOf(decoded.character, back), "a glyph has a byte");
    fuzz::Require(bytes[i] == 0 || back == bytes[i],
                  "a glyph leads back to its byte");
  }
  const std::string text = platform_vt::TextToUtf8(bytes, count);
  const auto* utf8 = reinterpret_cast<const uint8_t*>(text.data());
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const common::utf8::Decoded decoded =
        Decode(utf8 + at, text.size() - at, true);
    fuzz::Require(decoded.length > 0 && decoded.character != kInvalid,
                  "TextToUtf8 gives valid UTF-8");
    uint8_t back = 0;
    fuzz::Require(platform_vt::ByteOf(decoded.character, back) &&
                      (bytes[i] == 0 || back == bytes[i]),
                  "TextToUtf8 reads back byte for byte");
    at += decoded.length;
  }
  fuzz::Require(at == text.size(), "TextToUtf8 adds nothing");
}

void CheckCharacter(char32_t character) {
  uint8_t byte = 0;
  if (!platform_vt::ByteOf(character, byte)) return;
  if (character < 0x80) {
    fuzz::Require(byte == character, "ASCII stays as it is");
  } else {
    fuzz::Require(platform_vt::GlyphOf(byte) == character,
                  "a character beyond ASCII is the glyph of its byte");
  }
}

void CheckUtf8ToBytes(const uint8_t* bytes, size_t count) {
  for (size_t at = 0; at < count;) {
    const common::utf8::Decoded decoded = Decode(bytes + at, count - at, true);
    if (decoded.character != kInvalid) CheckCharacter(decoded.character);
    at += decoded.length;
  }
  // Any 32-bit value, as a decoder without checks might hand on.
  for (size_t at = 0; at + 4 <= count; at += 4) {
    char32_t value = 0;
    std::memcpy(&value, bytes + at, 4);
    CheckCharacter(value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckBytesToUtf8(data, size);
  CheckUtf8ToBytes(data, size);
  return 0;
}
