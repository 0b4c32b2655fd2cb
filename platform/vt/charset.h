// The locale's charset at the terminal: how typed bytes become characters,
// and how each CP437 glyph is drawn with the bytes the charset has.
#pragma once

#include <cstdint>
#include <string>

#include "common/utf8.h"

namespace platform_vt {

// The longest character of any charset the C library has (GB18030 and
// UTF-8 take four bytes).
inline constexpr size_t kLongestCharacter = 8;

class Charset {
 public:
  enum class Kind {
    kUtf8,
    kAscii,   // the C and POSIX locales: nothing above 7Fh
    kLocale,  // any other: converted by the C library in the locale in force
  };

  constexpr explicit Charset(Kind kind = Kind::kUtf8) : kind_(kind) {}
  // The charset of a name that nl_langinfo(CODESET) gives.
  [[nodiscard]] static Charset Named(const char* codeset);

  [[nodiscard]] Kind kind() const { return kind_; }

  // The character at the front of `bytes`, by the rules of
  // common::utf8::Decode: {0, kInvalid} while a valid start waits for more.
  [[nodiscard]] common::utf8::Decoded Decode(const uint8_t* bytes,
                                             size_t available,
                                             bool finished) const;
  // Appends `character` in this charset; false when the charset lacks it.
  [[nodiscard]] bool Encode(char32_t character, std::string& bytes) const;

 private:
  Kind kind_;
};

// The characters of a charset from input that arrives one byte at a time,
// by the rules of Charset::Decode.
class CharacterStream {
 public:
  explicit CharacterStream(Charset charset = Charset()) : charset_(charset) {}

  static constexpr size_t kMostCompleted = kLongestCharacter;
  // The characters (common::utf8::kInvalid for a malformed sequence) that
  // `byte` completes; more than one when it ends a sequence cut short.
  [[nodiscard]] size_t Feed(uint8_t byte,
                            char32_t (&characters)[kMostCompleted]);

 private:
  Charset charset_;
  uint8_t pending_[kLongestCharacter] = {};
  size_t pendingLength_ = 0;
};

// What terminfo says about a terminal's line-drawing set: its acsc pairs,
// the sequences that enter and leave it, and the one that designates it
// (enacs: what an earlier program left designated may be another set);
// all empty when it has none.
struct LineDrawing {
  std::string pairs;
  std::string enter;
  std::string exit;
  std::string designate;
};

// The bytes that draw each CP437 glyph: the glyph in the charset where it
// has one, else a box line from the terminal's line-drawing set, else an
// ASCII stand-in for a box line, else '?'.
class GlyphTable {
 public:
  GlyphTable() : GlyphTable(Charset(), {}) {}
  GlyphTable(const Charset& charset, const LineDrawing& lines);

  struct Glyph {
    std::string bytes;
    bool lineDrawing;  // drawn inside the line-drawing set
  };
  [[nodiscard]] const Glyph& operator[](uint8_t byte) const {
    return glyphs_[byte];
  }
  [[nodiscard]] const std::string& enterLineDrawing() const { return enter_; }
  [[nodiscard]] const std::string& exitLineDrawing() const { return exit_; }
  [[nodiscard]] const std::string& designateLineDrawing() const {
    return designate_;
  }

 private:
  Glyph glyphs_[256];
  std::string enter_;
  std::string exit_;
  std::string designate_;
};

}  // namespace platform_vt
