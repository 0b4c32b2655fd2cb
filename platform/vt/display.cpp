// Escape sequences written here:
//   ESC [ row ; column H           cursor position (CUP); ESC [ row H for
//                                  column 1, ESC [ H for the home position
//   ESC [ n C, ESC [ n G           cursor forward (CUF), to column (CHA)
//   CR, LF, BS                     cursor to column 1, down one row, back one
//   ESC [ fg ; bg ; 5 m            colours (SGR): only the parts that change,
//   ESC [ 0 ; fg ; bg m            all of them after a reset when unknown;
//                                  25 turns blinking off; 39 and 49 the
//                                  terminal's own foreground and background
//   ESC [ 0 m                      the terminal's own colours
//   ESC [ K                        erase to the end of the row (EL)
//   ESC [ 2 J                      erase the whole terminal (ED)
//   ESC [ top ; bottom r           scrolling region (DECSTBM)
//   ESC [ r                        scrolling region back to the whole
//                                  terminal; the cursor goes home
//   LF                             at the region's bottom: scroll it one row
//   ESC [ ? 25 l, ESC [ ? 25 h     cursor hidden, shown (DECTCEM)
//   terminfo's smacs and rmacs     into and out of the line-drawing set,
//                                  where the charset has no box lines
//   terminfo's enacs               the line-drawing set designated, before
//                                  its first use and again after a repaint
// Erasing and scrolling fill with the current background on terminals with
// back-colour erase, so blank rows cost a few bytes instead of a row of
// blanks.
#include "platform/vt/display.h"

#include <algorithm>

#include "platform/vt/terminal_checks.h"

namespace platform_vt {

namespace {

// PC colours are blue 1, green 2, red 4; ANSI colours are red 1, green 2,
// blue 4.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBrightBit = 0x08;
// The PC's default attribute is drawn in the terminal's own colours, so
// that a light theme shows its own background wherever a program writes in
// the default, and no black bars.
constexpr uint8_t kLightGreyOnBlack = 0x07;
constexpr int kDefaultForeground = 39;
constexpr int kDefaultBackground = 49;

int Foreground(uint8_t attribute) {
  if (attribute == kLightGreyOnBlack) return kDefaultForeground;
  return kAnsiOfPc[attribute & 0x07] + ((attribute & kBrightBit) ? 90 : 30);
}
int Background(uint8_t attribute) {
  if (attribute == kLightGreyOnBlack) return kDefaultBackground;
  return 40 + kAnsiOfPc[(attribute >> 4) & 0x07];
}

bool IsBlank(const platform_pc::Cell& cell) {
  return cell.known && (cell.character == ' ' || cell.character == 0);
}

bool IsBlankInLightGrey(const platform_pc::Screen& screen) {
  for (uint8_t row = 0; row < screen.rows(); ++row) {
    for (uint8_t column = 0; column < screen.columns(); ++column) {
      const platform_pc::Cell& cell = screen.at(row, column);
      if (!IsBlank(cell) || cell.attribute != kLightGreyOnBlack) return false;
    }
  }
  return true;
}

std::string CursorPositionSequence(int row, int column) {
  std::string bytes = "\x1b[";
  if (row != 0 || column != 0) bytes += std::to_string(row + 1);
  if (column != 0) bytes += ";" + std::to_string(column + 1);
  return bytes + "H";
}

const std::string& Shorter(const std::string& one, const std::string& other) {
  return other.size() < one.size() ? other : one;
}

// The SGR sequence that changes the terminal's colours from those of
// attribute `from` (or, when negative, unknown ones) to those of `to`.
std::string SgrOf(uint8_t to, int from) {
  std::string parts;
  auto add = [&parts](int number) {
    parts += (parts.empty() ? "" : ";") + std::to_string(number);
  };
  bool blinks = (to & kBlinkBit) != 0;
  if (from < 0) {
    // The reset gives the terminal's own colours.
    add(0);
    if (Foreground(to) != kDefaultForeground) add(Foreground(to));
    if (Background(to) != kDefaultBackground) add(Background(to));
    if (blinks) add(5);
  } else {
    auto previous = uint8_t(from);
    if (Foreground(to) != Foreground(previous)) add(Foreground(to));
    if (Background(to) != Background(previous)) add(Background(to));
    if (blinks != ((previous & kBlinkBit) != 0)) add(blinks ? 5 : 25);
  }
  return "\x1b[" + parts + "m";
}

}  // namespace

Display::Display(int columns, int rows, const TerminalTraits& traits)
    : traits_(traits) {
  Resize(columns, rows);
  for (ShownCell& each : shown_) each.shown = Shown::kUnknown;
}

void Display::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  shownColumns_ = uint8_t(std::min(columns, kMostCells));
  shownRows_ = uint8_t(std::min(rows, kMostCells));
  shown_.assign(size_t(shownColumns_) * shownRows_,
                ShownCell{' ', kLightGreyOnBlack, Shown::kStale});
}

std::string Display::Update(platform_pc::Screen& screen, Stage stage) {
  out_.clear();
  std::vector<platform_pc::RowScroll> scrolls = screen.TakeRowScrolls();
  if (repaintFirst_) {
    repaintFirst_ = false;
    // What scrolled since the last update is in the cells drawn below.
    scrolls.clear();
    pen_ = kPenUnknown;
    cursorKnown_ = false;
    cursorVisible_ = -1;
    UseDefaultColours();
    out_ += "\x1b[2J";
  }
  Draw(screen, scrolls, stage);
  return out_;
}

void Display::Repaint() { Repaint(columns_, rows_); }

void Display::Repaint(int columns, int rows) {
  Resize(columns, rows);
  repaintFirst_ = true;
  // Another program may have had the terminal meanwhile.
  lineDrawingDesignated_ = false;
}

void Display::Draw(const platform_pc::Screen& screen,
                   const std::vector<platform_pc::RowScroll>& scrolls, Stage stage) {
  visibleColumns_ = std::min(shownColumns_, screen.columns());
  visibleRows_ = std::min(shownRows_, screen.rows());
  if (stage == Stage::kEnding && IsBlankInLightGrey(screen)) {
    EndOnDefaultBlank();
  } else {
    ReplayScrolls(scrolls);
    for (uint8_t row = 0; row < visibleRows_; ++row) DrawRow(screen, row);
    LeaveLineDrawing();
  }
  PlaceCursor(screen);
  if (stage == Stage::kEnding) LeaveInOrder();
}

// The terminal as its user had it: its own colours, the cursor visible.
void Display::LeaveInOrder() {
  UseDefaultColours();
  if (cursorVisible_ != 1) out_ += "\x1b[?25h";
  cursorVisible_ = 1;
}

// The end of the run on a blank screen: the terminal blank in its own
// colours, as the user's shell expects it back.
void Display::EndOnDefaultBlank() {
  UseDefaultColours();
  out_ += "\x1b[2J";
  for (ShownCell& each : shown_) each.shown = Shown::kStale;
}

void Display::ReplayScrolls(const std::vector<platform_pc::RowScroll>& scrolls) {
  // Scrolls of one region in one colour in a row are replayed as one.
  for (size_t i = 0; i < scrolls.size();) {
    platform_pc::RowScroll merged = scrolls[i++];
    int height = merged.bottom - merged.top + 1;
    int lines = merged.lines;
    for (; lines != 0 && i < scrolls.size() && scrolls[i].lines != 0 &&
           scrolls[i].top == merged.top && scrolls[i].bottom == merged.bottom &&
           scrolls[i].attribute == merged.attribute;
         ++i) {
      lines += scrolls[i].lines;
    }
    merged.lines = uint8_t(lines >= height ? 0 : lines);
    if (merged.lines == 0) {
      Erase(merged);
    } else {
      ScrollRegion(merged);
    }
  }
}

// A region blanked whole. The whole screen is erased at once; a part of it
// is left to the rows' own drawing, which erases their blank tails.
void Display::Erase(const platform_pc::RowScroll& blanked) {
  bool whole = blanked.top == 0 && blanked.bottom + 1 >= visibleRows_;
  if (!whole) {
    for (int row = blanked.top; row <= blanked.bottom && row < visibleRows_;
         ++row) {
      for (uint8_t column = 0; column < shownColumns_; ++column) {
        shown(uint8_t(row), column).shown = Shown::kStale;
      }
    }
    return;
  }
  Shown state = Shown::kStale;
  if (traits_.backColourErase) {
    UseAttribute(blanked.attribute);
    state = Shown::kDrawn;
  } else {
    UseDefaultColours();
  }
  out_ += "\x1b[2J";
  for (ShownCell& each : shown_) each = {' ', blanked.attribute, state};
}

// Scrolls the terminal's rows top to bottom up, so that what we never drew
// (the shell's old output) moves exactly as on a PC.
void Display::ScrollRegion(const platform_pc::RowScroll& scroll) {
  if (scroll.top >= visibleRows_) return;
  int bottom = std::min<int>(scroll.bottom, visibleRows_ - 1);
  int lines = std::min<int>(scroll.lines, bottom - scroll.top + 1);
  // Rows from below the terminal's bottom cannot come up by scrolling.
  bool blankFromBelow = scroll.bottom == bottom && traits_.backColourErase;
  bool wholeTerminal = scroll.top == 0 && bottom == rows_ - 1;
  if (!wholeTerminal) {
    out_ += "\x1b[" + std::to_string(scroll.top + 1) + ";" +
            std::to_string(bottom + 1) + "r";
    cursorKnown_ = false;
  }
  if (!cursorKnown_ || cursor_.row != bottom) {
    out_ += CursorPositionSequence(bottom, 0);
    cursorKnown_ = true;
    cursor_ = {uint8_t(bottom), 0};
  }
  if (blankFromBelow) UseAttribute(scroll.attribute);
  out_.append(size_t(lines), '\n');
  if (!wholeTerminal) {
    out_ += "\x1b[r";
    cursor_ = {0, 0};
  }
  auto rowStart = [this](int row) {
    return shown_.begin() + std::ptrdiff_t(row) * shownColumns_;
  };
  std::copy(rowStart(scroll.top + lines), rowStart(bottom + 1),
            rowStart(scroll.top));
  ShownCell fill{' ', scroll.attribute,
                 blankFromBelow ? Shown::kDrawn : Shown::kStale};
  std::fill(rowStart(bottom + 1 - lines), rowStart(bottom + 1), fill);
}

bool Display::Matches(const platform_pc::Cell& cell, uint8_t row, uint8_t column) const {
  const ShownCell& target = shown(row, column);
  return target.shown == Shown::kDrawn && target.character == cell.character &&
         target.attribute == cell.attribute;
}

void Display::DrawRow(const platform_pc::Screen& screen, uint8_t row) {
  uint8_t width = visibleColumns_;
  // A blank tail in one colour is erased, where erasing gives that colour
  // and reaches no further than the PC's screen.
  uint8_t tail = width;
  if (traits_.backColourErase && width == columns_) {
    uint8_t attribute = screen.at(row, uint8_t(width - 1)).attribute;
    while (tail > 0 && IsBlank(screen.at(row, uint8_t(tail - 1))) &&
           screen.at(row, uint8_t(tail - 1)).attribute == attribute) {
      --tail;
    }
  }
  for (uint8_t column = 0; column < tail; ++column) {
    const platform_pc::Cell& cell = screen.at(row, column);
    // A cell nobody wrote shows what the terminal showed; it cannot be
    // drawn.
    if (cell.known && !Matches(cell, row, column))
      DrawCell(screen, row, column);
  }
  if (tail < width) EraseRowFrom(screen, row, tail);
}

void Display::DrawCell(const platform_pc::Screen& screen, uint8_t row, uint8_t column) {
  const platform_pc::Cell& cell = screen.at(row, column);
  MoveTo(screen, row, column);
  UseAttribute(cell.attribute);
  AppendGlyph(cell.character);
  shown(row, column) = ShownCell{cell.character, cell.attribute, Shown::kDrawn};
  // After the last column the terminal's cursor waits to wrap; where it
  // is then differs between terminals.
  cursorKnown_ = column + 1 < columns_;
  cursor_ = {row, uint8_t(column + 1)};
}

// Erases the row from the first cell of its blank tail that shows
// something else.
void Display::EraseRowFrom(const platform_pc::Screen& screen, uint8_t row,
                           uint8_t column) {
  for (; column < visibleColumns_; ++column) {
    if (!Matches(screen.at(row, column), row, column)) break;
  }
  if (column == visibleColumns_) return;
  MoveTo(screen, row, column);
  UseAttribute(screen.at(row, column).attribute);
  out_ += "\x1b[K";
  for (; column < visibleColumns_; ++column) {
    const platform_pc::Cell& cell = screen.at(row, column);
    shown(row, column) =
        ShownCell{cell.character, cell.attribute, Shown::kDrawn};
  }
}

// Writing the cells `from` to `to` again moves the cursor over them when
// they already show what they should, in the current colours.
bool Display::Rewrites(const platform_pc::Screen& screen, uint8_t row, uint8_t from,
                       uint8_t to, std::string& bytes) const {
  for (uint8_t column = from; column < to; ++column) {
    const platform_pc::Cell& cell = screen.at(row, column);
    const GlyphTable::Glyph& glyph = traits_.glyphs[cell.character];
    if (!cell.known || !Matches(cell, row, column) || cell.attribute != pen_ ||
        glyph.lineDrawing || inLineDrawing_) {
      return false;
    }
    bytes += glyph.bytes;
  }
  return true;
}

// The shortest way along one row, the cursor at `from`.
std::string Display::ColumnMove(const platform_pc::Screen& screen, uint8_t row,
                                uint8_t from, uint8_t to) const {
  if (to == from) return "";
  if (to > from) {
    std::string forward = "\x1b[";
    if (to - from > 1) forward += std::to_string(to - from);
    forward += "C";
    std::string rewritten;
    if (Rewrites(screen, row, from, to, rewritten) &&
        rewritten.size() <= forward.size()) {
      return rewritten;
    }
    return forward;
  }
  std::string back = "\r" + ColumnMove(screen, row, 0, to);
  if (from - to <= 3) back = Shorter(back, std::string(from - to, '\b'));
  return Shorter(back, "\x1b[" + std::to_string(to + 1) + "G");
}

void Display::MoveTo(const platform_pc::Screen& screen, uint8_t row, uint8_t column) {
  if (cursorKnown_ && cursor_.row == row && cursor_.column == column) return;
  std::string move = CursorPositionSequence(row, column);
  if (cursorKnown_ && cursor_.row == row) {
    move = Shorter(move, ColumnMove(screen, row, cursor_.column, column));
  } else if (cursorKnown_ && cursor_.row < row) {
    // Down by line feeds: the target row lies above the terminal's bottom,
    // so none of them scrolls.
    std::string down = "\r" + std::string(size_t(row - cursor_.row), '\n') +
                       ColumnMove(screen, row, 0, column);
    move = Shorter(move, down);
  }
  out_ += move;
  cursorKnown_ = true;
  cursor_ = {row, column};
}

// A glyph from the line-drawing set is written inside it; the set is left
// before any other glyph and at the end of every update, so the terminal is
// never left in it.
void Display::AppendGlyph(uint8_t character) {
  const GlyphTable::Glyph& glyph = traits_.glyphs[character];
  if (glyph.lineDrawing && !lineDrawingDesignated_) {
    out_ += traits_.glyphs.designateLineDrawing();
    lineDrawingDesignated_ = true;
  }
  if (glyph.lineDrawing != inLineDrawing_) {
    out_ += glyph.lineDrawing ? traits_.glyphs.enterLineDrawing()
                              : traits_.glyphs.exitLineDrawing();
    inLineDrawing_ = glyph.lineDrawing;
  }
  out_ += glyph.bytes;
}

void Display::LeaveLineDrawing() {
  if (inLineDrawing_) out_ += traits_.glyphs.exitLineDrawing();
  inLineDrawing_ = false;
}

void Display::UseAttribute(uint8_t attribute) {
  if (pen_ == attribute) return;
  out_ += SgrOf(attribute, pen_);
  pen_ = attribute;
}

// The reset leaves the terminal's own colours, which the PC's default
// attribute is drawn in.
void Display::UseDefaultColours() {
  if (pen_ == kLightGreyOnBlack) return;
  out_ += "\x1b[0m";
  pen_ = kLightGreyOnBlack;
}

void Display::PlaceCursor(const platform_pc::Screen& screen) {
  platform::CursorPosition at = screen.cursor;
  if (visibleRows_ == 0 || visibleColumns_ == 0) return;
  if (at.row >= visibleRows_) at.row = uint8_t(visibleRows_ - 1);
  if (at.column >= visibleColumns_) at.column = uint8_t(visibleColumns_ - 1);
  MoveTo(screen, at.row, at.column);
  int visible = (screen.cursorShape & platform::kCursorHiddenBit) ? 0 : 1;
  if (visible != cursorVisible_) out_ += visible ? "\x1b[?25h" : "\x1b[?25l";
  cursorVisible_ = visible;
}

}  // namespace platform_vt
