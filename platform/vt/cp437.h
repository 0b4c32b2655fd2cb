// Code page 437 and UTF-8: the PC's bytes meet the host's text here.
#pragma once

#include <cstdint>
#include <string>

namespace platform_vt {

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

}  // namespace platform_vt
