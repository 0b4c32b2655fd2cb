/*
 * Keeps the text screen as a row-by-row grid of cells and the keyboard as a first-in, first-out
 * queue. Writing, scrolling and teletype output change the cells directly, while mode sets and
 * scrolls of full-width rows also leave a record that TakeRowScrolls hands over. Cell access is
 * unchecked, so the public operations clip or clamp their positions first.
 */
#include "platform/pc/pc_model.h"

#include <algorithm>

#include "common/ascii.h"

namespace platform_pc {

namespace {
using common::kSpace;
constexpr uint8_t kDefaultAttribute = 0x07;

// Modes whose width the BIOS fixes: 0 and 1 are 40 columns, 2, 3 and 7 are 80.
int ColumnsOfMode(uint8_t mode) {
  switch (mode) {
    case 0:
    case 1:
      return 40;
    case 2:
    case 3:
    case 7:
      return 80;
    default:
      return 0;
  }
}
}  // namespace

// Both kinds of start content hold the same blanks; they differ only in whether the cells count as
// known.
Screen::Screen(uint8_t columns, uint8_t rows, uint8_t mode,
               StartContent content)
    : columns_(columns),
      rows_(rows),
      mode_(mode),
      cells_(size_t(columns) * rows,
             Cell{kSpace, kDefaultAttribute, content == StartContent::kBlank}) {
}

const Cell& Screen::at(uint8_t row, uint8_t column) const {
  return cells_[size_t(row) * columns_ + column];
}

Cell& Screen::cell(uint8_t row, uint8_t column) {
  return cells_[size_t(row) * columns_ + column];
}

void Screen::SetMode(uint8_t mode) {
  mode_ = mode;
  ++modeSets;
  // A mode without a fixed width gives 0 and keeps the present columns.
  if (int width = ColumnsOfMode(mode); width != 0 && width != columns_) {
    columns_ = uint8_t(width);
    cells_.assign(size_t(columns_) * rows_, Cell{});
  }
  for (Cell& each : cells_) each = Cell{kSpace, kDefaultAttribute, true};
  cursor = {0, 0};
  // Zero lines over the full height records the blanking.
  rowScrolls_.push_back({0, uint8_t(rows_ - 1), 0, kDefaultAttribute});
}

void Screen::ScrollUp(uint8_t lines, platform::Window window,
                      uint8_t attribute) {
  if (window.bottom >= rows_) window.bottom = uint8_t(rows_ - 1);
  if (window.right >= columns_) window.right = uint8_t(columns_ - 1);
  if (window.top > window.bottom || window.left > window.right) return;
  int height = window.bottom - window.top + 1;
  // Scrolling by more than the height blanks the window. Otherwise, with rows 5 to 10 and 2 lines,
  // height is 6 and kept is 4: rows 7 to 10 move to 5 to 8, and 9 and 10 are blanked.
  if (lines > height) lines = 0;
  int kept = lines == 0 ? 0 : height - lines;
  size_t width = size_t(window.right - window.left + 1);
  auto start = [&](int row) {
    return cells_.begin() +
           std::ptrdiff_t(size_t(row) * columns_ + window.left);
  };
  bool wholeRows = width == columns_;
  if (wholeRows) {
    // The rows lie end to end: one block move.
    std::copy(start(window.top + lines), start(window.top + lines + kept),
              start(window.top));
  } else {
    // Goes from the top down, so each row is read before it is overwritten.
    for (int row = window.top; row < window.top + kept; ++row) {
      std::copy_n(start(row + lines), width, start(row));
    }
  }
  for (int row = window.top + kept; row <= window.bottom; ++row) {
    std::fill_n(start(row), width, Cell{kSpace, attribute, true});
  }
  // Narrower scrolls change the cells but leave no record.
  if (wholeRows) {
    rowScrolls_.push_back({window.top, window.bottom, lines, attribute});
  }
}

void Screen::Write(platform::CursorPosition position, const uint8_t* characters,
                   size_t count, uint8_t attribute) {
  if (position.row >= rows_) return;
  // Text past the right edge is dropped, not wrapped, and the cursor stays put.
  for (size_t i = 0; i < count && position.column + i < columns_; ++i) {
    cell(position.row, uint8_t(position.column + i)) =
        Cell{characters[i], attribute, true};
  }
}

// Needs a cursor inside the grid, which Teletype ensures.
void Screen::TeletypeNewLine() {
  if (cursor.row + 1 < rows_) {
    ++cursor.row;
    return;
  }
  // The BIOS fills the new row with the attribute found at the cursor.
  uint8_t attribute = cell(cursor.row, cursor.column).attribute;
  ScrollUp(1, {0, 0, uint8_t(rows_ - 1), uint8_t(columns_ - 1)}, attribute);
}

void Screen::Teletype(uint8_t character) {
  // The cursor is public and may lie outside the screen.
  if (cursor.row >= rows_) cursor.row = uint8_t(rows_ - 1);
  if (cursor.column >= columns_) cursor.column = uint8_t(columns_ - 1);
  switch (character) {
    case common::kBell:
      return;
    case common::kBackspace:
      if (cursor.column > 0) --cursor.column;
      return;
    case common::kLineFeed:
      TeletypeNewLine();
      return;
    case common::kCarriageReturn:
      cursor.column = 0;
      return;
    default:
      break;
  }
  Cell& target = cell(cursor.row, cursor.column);
  target = Cell{character, target.known ? target.attribute : kDefaultAttribute,
                true};
  // Wraps as soon as the last column is filled, so the cursor never rests beyond it.
  if (++cursor.column == columns_) {
    cursor.column = 0;
    TeletypeNewLine();
  }
}

// The swap leaves the list empty, so each scroll is handed out once.
std::vector<RowScroll> Screen::TakeRowScrolls() {
  std::vector<RowScroll> taken;
  taken.swap(rowScrolls_);
  return taken;
}

bool Keyboard::Peek(platform::Keystroke& keystroke) const {
  if (queue_.empty()) return false;
  keystroke = queue_.front();
  return true;
}

bool Keyboard::Take(platform::Keystroke& keystroke) {
  if (!Peek(keystroke)) return false;
  queue_.pop_front();
  return true;
}

}  // namespace platform_pc
