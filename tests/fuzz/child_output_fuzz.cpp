// A child's output through the PC screen to the bytes written to the
// terminal, in pieces of any size, the terminal brought up to date between
// pieces as the Linux machine does after its reads.
//
// Property: the terminal receives only what the display itself writes:
//   ESC [ row ; column H, ESC [ row H, ESC [ H    inside the screen
//   ESC [ n C, ESC [ n G, ESC [ C                 inside the screen
//   ESC [ ... m    0, 5, 25, foreground 30-37 or 90-97, background 40-47
//   ESC [ K, ESC [ 2 J, ESC [ top ; bottom r, ESC [ r
//   ESC [ ? 25 l, ESC [ ? 25 h
//   CR, LF, BS
//   ESC ( 0, ESC ( B    on a terminal with a line-drawing set
// and, outside these, UTF-8 characters that are glyphs of code page 437
// (printable ASCII alone in the C locale), so that no escape, C0 or C1
// control the child wrote reaches the terminal. The terminal is one of
// four: UTF-8 with and without erasing in the current colour, and the C
// locale with and without xterm's line-drawing set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "platform/pc/pc_model.h"
#include "platform/vt/child_output.h"
#include "platform/vt/cp437.h"
#include "platform/vt/display.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using fuzz::Require;

// Whether a character is the glyph of some code page 437 byte.
bool IsGlyph(char32_t character) {
  static const std::vector<bool> glyphs = [] {
    std::vector<bool> all(0x10000);
    for (int byte = 0; byte < 256; ++byte) {
      all[platform_vt::GlyphOf(uint8_t(byte))] = true;
    }
    return all;
  }();
  return character < glyphs.size() && glyphs[character];
}

// One control sequence the display wrote: ESC [, a private '?' or not,
// up to four numbers, the final byte.
struct Sequence {
  bool question = false;
  std::vector<int> numbers;
  char final = 0;
};

// What the terminal is: its charset and whether it has a line-drawing set.
struct Terminal {
  platform_vt::TerminalTraits traits;
  bool ascii;
  bool lineDrawing;
};

const Terminal& TerminalOf(uint8_t selector) {
  static const platform_vt::LineDrawing kXtermLines{
      "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0",
      "\x1b(B", ""};
  static const platform_vt::Charset kAscii(platform_vt::Charset::Kind::kAscii);
  static const Terminal kTerminals[] = {
      {{true, platform_vt::GlyphTable()}, false, false},
      {{false, platform_vt::GlyphTable()}, false, false},
      {{true, platform_vt::GlyphTable(kAscii, kXtermLines)}, true, true},
      {{false, platform_vt::GlyphTable(kAscii, {})}, true, false},
  };
  return kTerminals[selector & 3];
}

class TerminalBytes {
 public:
  TerminalBytes(const std::string& bytes, int columns, int rows,
                const Terminal& terminal)
      : bytes_(bytes), columns_(columns), rows_(rows), terminal_(terminal) {}

  void Check() {
    while (at_ < bytes_.size()) {
      const char byte = bytes_[at_];
      if (byte == '\x1b' && terminal_.lineDrawing && at_ + 1 < bytes_.size() &&
          bytes_[at_ + 1] == '(') {
        Require(at_ + 2 < bytes_.size() &&
                    (bytes_[at_ + 2] == '0' || bytes_[at_ + 2] == 'B'),
                "only the line-drawing set and back");
        at_ += 3;
      } else if (byte == '\x1b') {
        CheckSequence(ReadSequence());
      } else if (byte == '\r' || byte == '\n' || byte == '\b') {
        ++at_;
      } else {
        CheckCharacter();
      }
    }
  }

 private:
  Sequence ReadSequence() {
    Sequence sequence;
    Require(++at_ < bytes_.size() && bytes_[at_] == '[', "ESC is CSI");
    ++at_;
    if (at_ < bytes_.size() && bytes_[at_] == '?') {
      sequence.question = true;
      ++at_;
    }
    bool inNumber = false;
    for (; at_ < bytes_.size(); ++at_) {
      const char byte = bytes_[at_];
      if (byte >= '0' && byte <= '9') {
        if (!inNumber) sequence.numbers.push_back(0);
        inNumber = true;
        Require(sequence.numbers.back() < 1000, "numbers are small");
        sequence.numbers.back() = sequence.numbers.back() * 10 + (byte - '0');
      } else if (byte == ';') {
        Require(inNumber, "no empty number");
        inNumber = false;
      } else {
        break;
      }
    }
    Require(at_ < bytes_.size(), "CSI is finished");
    sequence.final = bytes_[at_++];
    return sequence;
  }

  void CheckSequence(const Sequence& sequence) {
    const std::vector<int>& n = sequence.numbers;
    if (sequence.question) {
      Require((sequence.final == 'l' || sequence.final == 'h') &&
                  n == std::vector<int>{25},
              "the only private mode is the cursor's");
      return;
    }
    switch (sequence.final) {
      case 'H':
        Require(n.size() <= 2 && (n.empty() || InRange(n[0], rows_)) &&
                    (n.size() < 2 || InRange(n[1], columns_)),
                "the cursor goes inside the screen");
        return;
      case 'C':
      case 'G':
        Require(n.size() <= 1 && (n.empty() || InRange(n[0], columns_)),
                "the cursor stays in the row");
        return;
      case 'm':
        for (int each : n) Require(IsColourPart(each), "colours of a cell");
        return;
      case 'K':
        Require(n.empty(), "erase to the end of the row");
        return;
      case 'J':
        Require(n == std::vector<int>{2}, "erase the whole terminal");
        return;
      case 'r':
        Require(n.empty() || (n.size() == 2 && n[0] >= 1 && n[0] <= n[1] &&
                              n[1] <= rows_),
                "a scrolling region inside the screen");
        return;
      default:
        Require(false, "only the display's own sequences");
    }
  }

  static bool InRange(int number, int most) {
    return number >= 1 && number <= most;
  }

  static bool IsColourPart(int number) {
    return number == 0 || number == 5 || number == 25 ||
           (number >= 30 && number <= 37) || (number >= 90 && number <= 97) ||
           (number >= 40 && number <= 47);
  }

  void CheckCharacter() {
    const auto* text = reinterpret_cast<const uint8_t*>(bytes_.data()) + at_;
    const common::utf8::Decoded decoded =
        common::utf8::Decode(text, bytes_.size() - at_, true);
    Require(decoded.character != common::utf8::kInvalid, "valid UTF-8");
    const char32_t c = decoded.character;
    Require(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F),
            "no C0 or C1 control");
    Require(IsGlyph(c), "a glyph of code page 437");
    Require(!terminal_.ascii || c < 0x80, "nothing above 7Fh in the C locale");
    at_ += decoded.length;
  }

  const std::string& bytes_;
  int columns_;
  int rows_;
  const Terminal& terminal_;
  size_t at_ = 0;
};

// Screens of every shape, mostly small so that each input is quick: the
// teletype's wrap and scroll and the display's moves behave alike on all.
struct Shape {
  uint8_t columns;
  uint8_t rows;
};
constexpr Shape kShapes[] = {
    {40, 24}, {80, 25}, {2, 2},  {3, 2},  {4, 3},   {5, 4},   {8, 3},  {8, 8},
    {10, 4},  {12, 5},  {16, 2}, {16, 6}, {20, 10}, {24, 12}, {40, 3}, {1, 6},
};
// The terminal is brought up to date after every piece, or after every
// few: the pieces still cut the child's sequences anywhere, and drawing
// less often makes room for more inputs. A large screen, whose every
// update visits all its cells, is drawn less often still.
constexpr unsigned kUpdateEvery[] = {1, 4, 16, 256};
constexpr size_t kLargeScreenCells = 256;
constexpr unsigned kLargeScreenSlowdown = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t shape = data[0];
  const uint8_t columns = kShapes[shape & 15].columns;
  const uint8_t rows = kShapes[shape & 15].rows;
  unsigned updateEvery = kUpdateEvery[(shape >> 4) & 3];
  if (size_t(columns) * rows > kLargeScreenCells) {
    updateEvery *= kLargeScreenSlowdown;
  }
  const auto content =
      (shape & 0x40) ? platform_pc::StartContent::kUnknown : platform_pc::StartContent::kBlank;
  platform_pc::Screen screen(columns, rows, 3, content);
  screen.cursor = {uint8_t(data[1] % rows), uint8_t(data[1] % columns)};
  if (shape & 0x80) screen.cursorShape |= platform::kCursorHiddenBit;
  const Terminal& terminal = TerminalOf(data[1] >> 6);

  platform_vt::ChildOutput output(screen);
  platform_vt::Display display(columns, rows, terminal.traits);
  fuzz::Pieces pieces(data + 2, size - 2, shape);
  const uint8_t* piece = nullptr;
  size_t length = 0;
  for (unsigned count = 1; pieces.Next(piece, length); ++count) {
    output.Feed(reinterpret_cast<const char*>(piece), length);
    if (count % updateEvery == 0) {
      TerminalBytes(display.Update(screen), columns, rows, terminal).Check();
    }
    // As after the terminal was given away and taken back.
    if ((shape & 0x40) && count % 97 == 0) display.Repaint();
  }
  TerminalBytes(display.Update(screen, platform_vt::Display::Stage::kEnding), columns,
                rows, terminal)
      .Check();
  return 0;
}
