// How CP437 glyphs are drawn in a charset: in it where it has them, else
// from the terminal's line-drawing set, else as ASCII stand-ins or '?'.
#include <gtest/gtest.h>

#include "platform/vt/charset.h"

namespace platform_vt {
namespace {

// The first string holds pairs, a VT100 letter and the byte the terminal wants for it; here both
// are the same, so the corner 0xDA goes out as plain "l". The two sequences after it switch the
// set on and off.
const LineDrawing kXtermLines{
    "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B",
    ""};

struct GlyphCase {
  const char* name;
  Charset charset;
  bool lineDrawing;  // the terminal has xterm's set
  uint8_t byte;
  // Only the glyph's own byte or bytes: the switching sequences are not part of them, and
  // inLineDrawing tells whoever writes them that they are needed.
  std::string bytes;
  bool inLineDrawing;
};

// Found by GoogleTest through the argument's namespace, so a failing case is printed by its name
// instead of as raw bytes.
void PrintTo(const GlyphCase& row, std::ostream* out) { *out << row.name; }

constexpr Charset kUtf8{Charset::Kind::kUtf8};
constexpr Charset kAscii{Charset::Kind::kAscii};

const GlyphCase kGlyphCases[] = {
    {"Utf8DoubleCorner", kUtf8, true, 0xC9, "╔", false},
    {"Utf8ControlSlotGlyph", kUtf8, false, 0x03, "♥", false},
    {"AsciiLetter", kAscii, true, 'A', "A", false},
    {"AsciiCornerFromTheSet", kAscii, true, 0xDA, "l", true},
    {"AsciiDoubleLineAsSingle", kAscii, true, 0xCD, "q", true},
    {"AsciiShade", kAscii, true, 0xB1, "a", true},
    {"AsciiBlockWithoutALetter", kAscii, true, 0xDB, "#", false},
    {"AsciiLetterOutsideAscii", kAscii, true, 0x82, "?", false},
    {"AsciiControlSlotGlyph", kAscii, true, 0x03, "?", false},
    {"AsciiCornerStandIn", kAscii, false, 0xC9, "+", false},
    {"AsciiDoubleLineStandIn", kAscii, false, 0xCD, "=", false},
    {"AsciiSideStandIn", kAscii, false, 0xBA, "|", false},
    {"AsciiDegreeWithoutTheSet", kAscii, false, 0xF8, "?", false},
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, AreDrawnWithTheBytesTheCharsetAndTerminalHave) {
  const GlyphCase& row = GetParam();
  GlyphTable table(row.charset, row.lineDrawing ? kXtermLines : LineDrawing{});
  EXPECT_EQ(table[row.byte].bytes, row.bytes);
  EXPECT_EQ(table[row.byte].lineDrawing, row.inLineDrawing);
}

// GoogleTest needs names that are unique and free of spaces and punctuation, hence the
// run-together words in the table.
INSTANTIATE_TEST_SUITE_P(Host, Glyphs, ::testing::ValuesIn(kGlyphCases),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

TEST(Charset, NamedAsTheLocaleNamesIt) {
  EXPECT_EQ(Charset::Named("UTF-8").kind(), Charset::Kind::kUtf8);
  EXPECT_EQ(Charset::Named("utf8").kind(), Charset::Kind::kUtf8);
  // The name glibc gives the codeset of the C locale.
  EXPECT_EQ(Charset::Named("ANSI_X3.4-1968").kind(), Charset::Kind::kAscii);
  EXPECT_EQ(Charset::Named("ISO-8859-1").kind(), Charset::Kind::kLocale);
}

TEST(Charset, AsciiTakesNoByteAbove7Fh) {
  // The first two bytes are é in UTF-8. ASCII must refuse 0xC3 alone, with length 1, so that 0xA9
  // is still there to be judged by itself.
  const uint8_t bytes[] = {0xC3, 0xA9, 'a'};
  common::utf8::Decoded decoded = kAscii.Decode(bytes, sizeof bytes, false);
  EXPECT_EQ(decoded.length, 1u);
  EXPECT_EQ(decoded.character, common::utf8::kInvalid);
  std::string encoded;
  EXPECT_FALSE(kAscii.Encode(U'é', encoded));
  // A refused character leaves the output as it was, with no partial bytes.
  EXPECT_TRUE(encoded.empty());
}

}  // namespace
}  // namespace platform_vt
