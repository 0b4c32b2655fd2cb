#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/vt/cp437.h"
#include "platform/vt/standard_input.h"

namespace platform_vt {
namespace {

TEST(Cp437, EveryByteBut0And20hHasItsOwnGlyphAndComesBack) {
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x20) continue;
    uint8_t back = 0;
    ASSERT_TRUE(ByteOf(GlyphOf(uint8_t(byte)), back)) << byte;
    // Below 80h the way back gives the control code, not its glyph.
    if (byte >= 0x20 && byte != 0x7F) {
      EXPECT_EQ(back, byte) << byte;
    }
  }
  EXPECT_EQ(GlyphOf(0x00), U' ');
}

struct GlyphRow {
  uint8_t byte;
  const char* utf8;
};
constexpr GlyphRow kGlyphRows[] = {
    {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"},      {0x1F, "▼"},
    {0x7F, "⌂"}, {0x80, "Ç"}, {0xB3, "│"},      {0xC9, "╔"},
    {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"},
};

TEST(Cp437, GlyphsInUtf8) {
  for (const GlyphRow& row : kGlyphRows) {
    std::string utf8;
    AppendGlyph(row.byte, utf8);
    EXPECT_EQ(utf8, row.utf8) << int(row.byte);
  }
}

TEST(Cp437, TextKeepsItsLineEndsAndDrawsOtherControls) {
  const uint8_t text[] = {'a', 0x0D, 0x0A, 0x01, 0x09, 0xDA};
  EXPECT_EQ(TextToUtf8(text, sizeof text), "a\r\n☺○┌");
}

TEST(Cp437, CharactersWithoutAFormAreRefused) {
  uint8_t byte = 0;
  EXPECT_FALSE(ByteOf(U'€', byte));
  EXPECT_FALSE(ByteOf(U'日', byte));
}

// Standard input arrives a byte at a time; what is broken or has no CP437
// form is dropped, and never takes the byte after it along.
TEST(InputConverter, CharactersCutAnywhereAndBrokenOnes) {
  InputConverter converter;
  std::deque<uint8_t> converted;
  for (char each : std::string("a\xC3\xA9\xE2\x94\x8C\xC3z\xFF"
                               "\xC0\xAF\xED\xA0\x80\xE2\r€.")) {
    converter.Feed(uint8_t(each), converted);
  }
  EXPECT_EQ(std::string(converted.begin(), converted.end()), "a\x82\xDAz\r.");
}

}  // namespace
}  // namespace platform_vt
