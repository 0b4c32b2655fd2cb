// The PC's screen drawn on the terminal, writing only what changed.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/pc_model.h"

namespace vt {

class Display {
 public:
  // What the terminal shows at start is unknown to us.
  Display(uint8_t columns, uint8_t rows);

  // The escape sequences and text that bring the terminal up to `screen`:
  // its row scrolls replayed, then the changed cells, then the cursor.
  [[nodiscard]] std::string Update(pc::Screen& screen);

  // The terminal was given away and shows nothing of ours any more: the
  // next update clears it and draws every cell again.
  void Repaint();

 private:
  enum class Shown : uint8_t { kUnknown, kDrawn, kStale };
  struct ShownCell {
    uint8_t character;
    uint8_t attribute;
    Shown shown;
  };

  void ReplayScrolls(const std::vector<pc::RowScroll>& scrolls);
  void ScrollRegion(uint8_t top, uint8_t bottom, int lines);
  void DrawRow(const pc::Screen& screen, uint8_t row);
  void MoveTo(uint8_t row, uint8_t column);
  void UseAttribute(uint8_t attribute);
  void PlaceCursor(const pc::Screen& screen);
  ShownCell& shown(uint8_t row, uint8_t column) {
    return shown_[size_t(row) * columns_ + column];
  }

  uint8_t columns_;
  uint8_t rows_;
  std::vector<ShownCell> shown_;
  std::string out_;
  bool cursorKnown_ = false;
  platform::CursorPosition cursor_{0, 0};
  int attribute_ = -1;      // the terminal's colours; -1 unknown
  int cursorVisible_ = -1;  // -1 unknown
  bool clearFirst_ = false;
};

}  // namespace vt
