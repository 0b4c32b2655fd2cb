// The PC's screen drawn on the terminal, writing only what changed, in as
// few bytes as the terminal allows.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/pc_model.h"
#include "platform/vt/charset.h"

namespace platform_vt {

// What the terminal can do where terminals differ.
struct TerminalTraits {
  // Erasing fills with the current background colour (terminfo's bce), so
  // that a blank run in a PC colour can be erased instead of written.
  bool backColourErase = true;
  // How each CP437 glyph is drawn in the locale's charset.
  GlyphTable glyphs;
};

class Display {
 public:
  // A terminal of this size (which may exceed the 255 cells a PC screen
  // holds), whose content at start is unknown to us.
  Display(int columns, int rows, const TerminalTraits& traits = {});

  enum class Stage { kRunning, kEnding };

  // The escape sequences and text that bring the terminal up to `screen`:
  // its clears and row scrolls replayed, then the changed cells, then the
  // cursor. When ending, a screen left blank in light grey on black is
  // cleared in the terminal's own colours instead, and the terminal is left
  // in its own colours with the cursor visible.
  [[nodiscard]] std::string Update(platform_pc::Screen& screen,
                                   Stage stage = Stage::kRunning);

  // The terminal shows nothing of ours any more (it was given away, or
  // resized to `columns` by `rows`): the next update clears the whole of it
  // and draws every cell of the screen that fits. Cells nobody wrote stay
  // blank.
  void Repaint();
  void Repaint(int columns, int rows);

  // Something else moved the terminal's cursor.
  void ForgetCursor() { cursorKnown_ = false; }

 private:
  enum class Shown : uint8_t { kUnknown, kDrawn, kStale };
  struct ShownCell {
    uint8_t character;
    uint8_t attribute;
    Shown shown;
  };

  void Draw(const platform_pc::Screen& screen, const std::vector<platform_pc::RowScroll>& scrolls,
            Stage stage);
  void ReplayScrolls(const std::vector<platform_pc::RowScroll>& scrolls);
  void Erase(const platform_pc::RowScroll& blanked);
  void ScrollRegion(const platform_pc::RowScroll& scroll);
  void DrawRow(const platform_pc::Screen& screen, uint8_t row);
  void DrawCell(const platform_pc::Screen& screen, uint8_t row, uint8_t column);
  void EraseRowFrom(const platform_pc::Screen& screen, uint8_t row, uint8_t column);
  void MoveTo(const platform_pc::Screen& screen, uint8_t row, uint8_t column);
  [[nodiscard]] std::string ColumnMove(const platform_pc::Screen& screen, uint8_t row,
                                       uint8_t from, uint8_t to) const;
  [[nodiscard]] bool Rewrites(const platform_pc::Screen& screen, uint8_t row,
                              uint8_t from, uint8_t to,
                              std::string& bytes) const;
  void AppendGlyph(uint8_t character);
  void LeaveLineDrawing();
  void UseAttribute(uint8_t attribute);
  void UseDefaultColours();
  void PlaceCursor(const platform_pc::Screen& screen);
  void EndOnDefaultBlank();
  void LeaveInOrder();
  void Resize(int columns, int rows);
  [[nodiscard]] bool Matches(const platform_pc::Cell& cell, uint8_t row,
                             uint8_t column) const;
  ShownCell& shown(uint8_t row, uint8_t column) {
    return shown_[size_t(row) * shownColumns_ + column];
  }
  [[nodiscard]] const ShownCell& shown(uint8_t row, uint8_t column) const {
    return shown_[size_t(row) * shownColumns_ + column];
  }

  int columns_;  // the terminal's size
  int rows_;
  uint8_t shownColumns_;  // the part of it a PC screen can cover
  uint8_t shownRows_;
  uint8_t visibleColumns_ = 0;  // the PC screen's cells that fit, this update
  uint8_t visibleRows_ = 0;
  TerminalTraits traits_;
  std::vector<ShownCell> shown_;
  std::string out_;
  bool cursorKnown_ = false;
  platform::CursorPosition cursor_{0, 0};
  // The terminal's colours: an attribute, or unknown.
  static constexpr int kPenUnknown = -1;
  int pen_ = kPenUnknown;
  int cursorVisible_ = -1;  // -1 unknown
  bool repaintFirst_ = false;
  bool inLineDrawing_ = false;
  bool lineDrawingDesignated_ = false;
};

}  // namespace platform_vt
