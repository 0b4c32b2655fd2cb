// Escape sequences written here:
//   ESC [ row ; column H           cursor position (CUP)
//   ESC [ 0 ; fg ; bg m            colours of an attribute (SGR), with
//   ESC [ 0 ; fg ; bg ; 5 m        5 for a blinking foreground
//   ESC [ top ; bottom r           scrolling region (DECSTBM)
//   ESC [ r                        scrolling region back to the whole screen
//   LF                             at the region's bottom: scroll it one row
//   ESC [ ? 25 l, ESC [ ? 25 h     cursor hidden, shown (DECTCEM)
//   ESC [ 0 m ESC [ 2 J            the whole terminal cleared, in its own
//                                  colours, before a repaint
#include "platform/vt/display.h"

#include "platform/vt/cp437.h"

namespace vt {

namespace {

// PC colours are blue 1, green 2, red 4; ANSI colours are red 1, green 2,
// blue 4.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBrightBit = 0x08;

// The SGR sequence for a PC attribute byte.
std::string SgrOf(uint8_t attribute) {
  int foreground = kAnsiOfPc[attribute & 0x07];
  foreground += (attribute & kBrightBit) ? 90 : 30;
  int background = 40 + kAnsiOfPc[(attribute >> 4) & 0x07];
  std::string sgr =
      "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background);
  if (attribute & kBlinkBit) sgr += ";5";
  return sgr + "m";
}

}  // namespace

Display::Display(uint8_t columns, uint8_t rows)
    : columns_(columns),
      rows_(rows),
      shown_(size_t(columns) * rows, ShownCell{0x20, 0x07, Shown::kUnknown}) {}

void Display::Repaint() {
  for (ShownCell& cell : shown_) cell.shown = Shown::kStale;
  cursorKnown_ = false;
  attribute_ = -1;
  cursorVisible_ = -1;
  clearFirst_ = true;
}

std::string Display::Update(pc::Screen& screen) {
  out_.clear();
  if (clearFirst_) {
    // Scrolls since the last update are in the cells drawn below.
    (void)screen.TakeRowScrolls();
    out_ += "\x1b[0m\x1b[2J";
    clearFirst_ = false;
  }
  ReplayScrolls(screen.TakeRowScrolls());
  for (uint8_t row = 0; row < rows_ && row < screen.rows(); ++row) {
    DrawRow(screen, row);
  }
  PlaceCursor(screen);
  return out_;
}

void Display::ReplayScrolls(const std::vector<pc::RowScroll>& scrolls) {
  // Scrolls of one region in a row are replayed as one.
  for (size_t i = 0; i < scrolls.size();) {
    const pc::RowScroll& first = scrolls[i];
    int lines = 0;
    for (; i < scrolls.size() && scrolls[i].top == first.top &&
           scrolls[i].bottom == first.bottom && scrolls[i].lines != 0;
         ++i) {
      lines += scrolls[i].lines;
    }
    if (lines == 0) {
      // A blanked region: its cells are drawn like any other change.
      ++i;
      continue;
    }
    ScrollRegion(first.top, first.bottom, lines);
  }
}

// Scrolls the terminal's rows top to bottom up by `lines`, so that what we
// never drew (the shell's old output) moves exactly as on a PC.
void Display::ScrollRegion(uint8_t top, uint8_t bottom, int lines) {
  if (bottom >= rows_ || top > bottom) return;
  int height = bottom - top + 1;
  if (lines > height) lines = height;
  out_ += "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) +
          "r";
  out_ += "\x1b[" + std::to_string(bottom + 1) + ";1H";
  out_.append(size_t(lines), '\n');
  out_ += "\x1b[r";
  cursorKnown_ = false;
  for (int row = top; row <= bottom; ++row) {
    for (uint8_t column = 0; column < columns_; ++column) {
      ShownCell& target = shown(uint8_t(row), column);
      if (row + lines <= bottom) {
        target = shown(uint8_t(row + lines), column);
      } else {
        target.shown = Shown::kStale;
      }
    }
  }
}

void Display::DrawRow(const pc::Screen& screen, uint8_t row) {
  uint8_t width = columns_ < screen.columns() ? columns_ : screen.columns();
  for (uint8_t column = 0; column < width; ++column) {
    const pc::Cell& cell = screen.at(row, column);
    ShownCell& target = shown(row, column);
    // A cell nobody wrote shows what the terminal showed; it cannot be
    // drawn.
    if (!cell.known) continue;
    if (target.shown == Shown::kDrawn && target.character == cell.character &&
        target.attribute == cell.attribute) {
      continue;
    }
    MoveTo(row, column);
    UseAttribute(cell.attribute);
    AppendGlyph(cell.character, out_);
    target = ShownCell{cell.character, cell.attribute, Shown::kDrawn};
    // After the last column the terminal's cursor waits to wrap; where it
    // is then differs between terminals.
    cursorKnown_ = column + 1 < columns_;
    cursor_ = {row, uint8_t(column + 1)};
  }
}

void Display::MoveTo(uint8_t row, uint8_t column) {
  if (cursorKnown_ && cursor_.row == row && cursor_.column == column) return;
  out_ += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) +
          "H";
  cursorKnown_ = true;
  cursor_ = {row, column};
}

void Display::UseAttribute(uint8_t attribute) {
  if (attribute_ == attribute) return;
  out_ += SgrOf(attribute);
  attribute_ = attribute;
}

void Display::PlaceCursor(const pc::Screen& screen) {
  platform::CursorPosition at = screen.cursor;
  if (at.row >= rows_) at.row = uint8_t(rows_ - 1);
  if (at.column >= columns_) at.column = uint8_t(columns_ - 1);
  MoveTo(at.row, at.column);
  int visible = (screen.cursorShape & platform::kCursorHiddenBit) ? 0 : 1;
  if (visible != cursorVisible_) out_ += visible ? "\x1b[?25h" : "\x1b[?25l";
  cursorVisible_ = visible;
}

}  // namespace vt
