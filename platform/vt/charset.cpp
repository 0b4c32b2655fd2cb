/*
 * Converts between terminal bytes and Unicode characters in the locale's charset, and prepares the
 * bytes that draw each of the 256 CP437 codes. A codeset name selects one of three kinds, and
 * Decode and Encode branch on it: UTF-8 and ASCII are handled without the C library's locale, the
 * rest through its multibyte functions. Input goes byte by byte through CharacterStream, which
 * holds an unfinished sequence between calls. Output is settled once, when GlyphTable is built, by
 * trying Encode first and the line-drawing table after it.
 */
#include "platform/vt/charset.h"

#include <climits>
#include <cwchar>

#include "platform/vt/cp437.h"

namespace platform_vt {

namespace {

// The glyphs of CP437 that terminals draw from their line-drawing set: the
// VT100 letter of each (acsc), and its ASCII stand-in ('?': none).
struct LineGlyph {
  char32_t glyph;
  // The key to look up in the terminal's acsc pairs, not the byte to send; the terminal may use
  // another byte for it.
  char letter;
  char standIn;
};
constexpr LineGlyph kLineGlyphs[] = {
    // glyph  letter standIn     glyph  letter standIn
    {U'─', 'q', '-'},
    {U'│', 'x', '|'},
    {U'┌', 'l', '+'},
    {U'┐', 'k', '+'},
    {U'└', 'm', '+'},
    {U'┘', 'j', '+'},
    {U'├', 't', '+'},
    {U'┤', 'u', '+'},
    {U'┬', 'w', '+'},
    {U'┴', 'v', '+'},
    {U'┼', 'n', '+'},
    // Double and mixed lines have no letters of their own: the single ones.
    {U'═', 'q', '='},
    {U'║', 'x', '|'},
    {U'╔', 'l', '+'},
    {U'╗', 'k', '+'},
    {U'╚', 'm', '+'},
    {U'╝', 'j', '+'},
    {U'╠', 't', '+'},
    {U'╣', 'u', '+'},
    {U'╦', 'w', '+'},
    {U'╩', 'v', '+'},
    {U'╬', 'n', '+'},
    {U'╒', 'l', '+'},
    {U'╓', 'l', '+'},
    {U'╕', 'k', '+'},
    {U'╖', 'k', '+'},
    {U'╘', 'm', '+'},
    {U'╙', 'm', '+'},
    {U'╛', 'j', '+'},
    {U'╜', 'j', '+'},
    {U'╞', 't', '+'},
    {U'╟', 't', '+'},
    {U'╡', 'u', '+'},
    {U'╢', 'u', '+'},
    {U'╤', 'w', '+'},
    {U'╥', 'w', '+'},
    {U'╧', 'v', '+'},
    {U'╨', 'v', '+'},
    {U'╪', 'n', '+'},
    {U'╫', 'n', '+'},
    // Shades and blocks, and the few symbols the set has.
    {U'░', 'a', '#'},
    {U'▒', 'a', '#'},
    {U'▓', 'a', '#'},
    {U'█', '0', '#'},
    {U'°', 'f', '?'},
    {U'±', 'g', '?'},
    {U'·', '~', '?'},
    {U'≤', 'y', '?'},
    {U'≥', 'z', '?'},
    {U'π', '{', '?'},
    {U'£', '}', '?'},
};

// The terminal's byte for a VT100 line-drawing letter; 0 for none.
char TerminalLetter(const std::string& pairs, char letter) {
  // The pairs lie flat, letter then terminal byte: in "qAxB" the letter 'x' gives 'B'. The bound
  // skips an odd letter at the end, and the first match wins.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == letter) return pairs[i + 1];
  }
  return 0;
}

// Upper case without '-' and '_': "utf-8" and "UTF8" are one name.
std::string Normalised(const char* name) {
  std::string normalised;
  // A null name gives an empty string, which Named takes as ASCII.
  for (; name != nullptr && *name != 0; ++name) {
    char each = *name;
    if (each == '-' || each == '_') continue;
    normalised += each >= 'a' && each <= 'z' ? char(each - 'a' + 'A') : each;
  }
  return normalised;
}

}  // namespace

Charset Charset::Named(const char* codeset) {
  std::string name = Normalised(codeset);
  if (name == "UTF8") return Charset(Kind::kUtf8);
  // These are normalised spellings: "ANSI_X3.4-1968" has become "ANSIX3.41968" by now, so a new
  // name must be added in upper case without '-' or '_'.
  if (name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII" ||
      name == "646" || name.empty()) {
    return Charset(Kind::kAscii);
  }
  return Charset(Kind::kLocale);
}

common::utf8::Decoded Charset::Decode(const uint8_t* bytes, size_t available,
                                      bool finished) const {
  using common::utf8::kInvalid;
  switch (kind_) {
    case Kind::kUtf8:
      return common::utf8::Decode(bytes, available, finished);
    case Kind::kAscii:
      if (available == 0) return {0, kInvalid};
      return {1, bytes[0] < 0x80 ? char32_t(bytes[0]) : kInvalid};
    case Kind::kLocale:
      break;
  }
  // Each call starts from a fresh state, because the caller passes an unfinished character again
  // from its first byte. A state kept from the last call would count those bytes twice.
  std::mbstate_t state{};
  wchar_t character = 0;
  size_t length = std::mbrtowc(&character, reinterpret_cast<const char*>(bytes),
                               available, &state);
  // mbrtowc returns -2 for a valid but incomplete start. That means waiting with length 0, unless
  // no more bytes will come; then all of them are used up as one malformed character.
  if (length == size_t(-2)) {
    return finished ? common::utf8::Decoded{available, kInvalid}
                    : common::utf8::Decoded{0, kInvalid};
  }
  // Only one byte is dropped for a malformed sequence, so decoding can pick up again at the very
  // next byte.
  if (length == size_t(-1)) return {1, kInvalid};
  // mbrtowc reports length 0 for a NUL, which still took one byte; passing on 0 would read as
  // "wait for more".
  return {length == 0 ? 1 : length, char32_t(character)};
}

bool Charset::Encode(char32_t character, std::string& bytes) const {
  switch (kind_) {
    case Kind::kUtf8: {
      uint8_t encoded[common::utf8::kLongest];
      size_t length = common::utf8::Encode(character, encoded);
      bytes.append(reinterpret_cast<const char*>(encoded), length);
      return length != 0;
    }
    case Kind::kAscii:
      if (character >= 0x80) return false;
      bytes += char(character);
      return true;
    case Kind::kLocale:
      break;
  }
  std::mbstate_t state{};
  char encoded[MB_LEN_MAX];
  size_t length = std::wcrtomb(encoded, wchar_t(character), &state);
  if (length == size_t(-1)) return false;
  bytes.append(encoded, length);
  return true;
}

size_t CharacterStream::Feed(uint8_t byte,
                             char32_t (&characters)[kMostCompleted]) {
  // Needs a free place on entry. Decoding with `finished` set once the eighth byte is in keeps a
  // sequence from waiting on in a full buffer.
  pending_[pendingLength_++] = byte;
  // No character is longer: what is held is decoded as it stands.
  const bool finished = pendingLength_ == kLongestCharacter;
  return common::utf8::TakeCompleted(
      pending_, pendingLength_,
      [this, finished](const uint8_t* bytes, size_t available) {
        return charset_.Decode(bytes, available, finished);
      },
      characters);
}

GlyphTable::GlyphTable(const Charset& charset, const LineDrawing& lines) {
  // Both sequences are needed: without the one that leaves the set, later text would be drawn as
  // lines too.
  bool hasSet = !lines.enter.empty() && !lines.exit.empty();
  if (hasSet) {
    enter_ = lines.enter;
    exit_ = lines.exit;
    designate_ = lines.designate;
  }
  for (int byte = 0; byte < 256; ++byte) {
    Glyph& glyph = glyphs_[byte];
    glyph = {"", false};
    // A failed Encode appends nothing, and the fallbacks below replace the bytes. For '╔' in
    // ASCII, the terminal's byte for 'l' is taken if the pairs have one, else '+'.
    if (charset.Encode(GlyphOf(uint8_t(byte)), glyph.bytes)) continue;
    glyph.bytes = "?";
    for (const LineGlyph& line : kLineGlyphs) {
      if (line.glyph != GlyphOf(uint8_t(byte))) continue;
      char letter = hasSet ? TerminalLetter(lines.pairs, line.letter) : 0;
      if (letter != 0) {
        glyph = {std::string(1, letter), true};
      } else {
        glyph.bytes = std::string(1, line.standIn);
      }
    }
  }
}

}  // namespace platform_vt
