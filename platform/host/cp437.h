// Code page 437 and UTF-8: the PC's bytes meet the host's text here.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The glyph of a CP437 byte as drawn on a PC screen: 0x01-0x1F and 0x7F are
// their graphic forms, 0x00 is blank.
[[nodiscard]] char32_t GlyphOf(uint8_t byte);

// Appends the glyph of `byte` in UTF-8.
void AppendGlyph(uint8_t byte, std::string& utf8);

// CP437 text for the host: every byte by its glyph, except that CR and LF
// pass as they are, so that lines keep their ends.
[[nodiscard]] std::string TextToUtf8(const uint8_t* bytes, size_t count);

// The CP437 byte of a character: U+0000-U+007F as themselves (control
// characters stay controls), others by their glyph. False when CP437 has no
// form for it.
[[nodiscard]] bool ByteOf(char32_t character, uint8_t& byte);

// A UTF-8 decoder fed one byte at a time, for input that arrives in pieces.
class Utf8Decoder {
 public:
  static constexpr char32_t kMalformed = 0xFFFD;

  // The characters that `byte` completes, 0 to 2 of them: a byte that cuts
  // a character short gives kMalformed for it before its own.
  [[nodiscard]] int Feed(uint8_t byte, char32_t (&characters)[2]);
  [[nodiscard]] bool InsideCharacter() const { return remaining_ != 0; }

 private:
  char32_t partial_ = 0;
  int remaining_ = 0;
};

}  // namespace host
