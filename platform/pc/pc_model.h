// A small PC of our own: text video memory, the BIOS cursor, the BIOS
// teletype and the keyboard buffer. The Linux host draws it on the terminal;
// the simulated machine keeps it in memory for the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/platform.h"

namespace platform_pc {

struct Cell {
  uint8_t character;
  uint8_t attribute;
  // False for a cell whose content nobody wrote since start: on the host that
  // is whatever the terminal showed before Kestrova ran.
  bool known;
};

// A scroll of whole rows, kept so that the host can scroll the terminal too.
// No lines: the rows were blanked.
struct RowScroll {
  uint8_t top;
  uint8_t bottom;
  uint8_t lines;
  uint8_t attribute;  // of the rows that came in blank
};

enum class StartContent { kBlank, kUnknown };

class Screen {
 public:
  Screen(uint8_t columns, uint8_t rows, uint8_t mode, StartContent content);

  [[nodiscard]] uint8_t columns() const { return columns_; }
  [[nodiscard]] uint8_t rows() const { return rows_; }
  [[nodiscard]] uint8_t mode() const { return mode_; }
  [[nodiscard]] const Cell& at(uint8_t row, uint8_t column) const;

  // The BIOS's mode set: the screen blanked, the cursor home. The width
  // follows the mode where the mode fixes one; a terminal keeps its rows.
  void SetMode(uint8_t mode);

  platform::CursorPosition cursor{0, 0};
  uint16_t cursorShape = 0x0607;
  uint8_t border = 0;
  uint8_t modeSets = 0;  // how many times the mode was set since start

  void ScrollUp(uint8_t lines, platform::Window window, uint8_t attribute);
  void Write(platform::CursorPosition position, const uint8_t* characters,
             size_t count, uint8_t attribute);
  // Interrupt 10h function 0Eh: BEL, BS, LF and CR act; every other byte is
  // written with the attribute already in its cell; the screen scrolls whole.
  void Teletype(uint8_t character);

  // Whole-row scrolls since the last call, oldest first.
  std::vector<RowScroll> TakeRowScrolls();

 private:
  Cell& cell(uint8_t row, uint8_t column);
  void TeletypeNewLine();

  uint8_t columns_;
  uint8_t rows_;
  uint8_t mode_;
  std::vector<Cell> cells_;
  std::vector<RowScroll> rowScrolls_;
};

// The BIOS keyboard buffer, without the 15-key limit of the real one.
class Keyboard {
 public:
  void Push(platform::Keystroke keystroke) { queue_.push_back(keystroke); }
  [[nodiscard]] bool Peek(platform::Keystroke& keystroke) const;
  [[nodiscard]] bool Take(platform::Keystroke& keystroke);
  void Clear() { queue_.clear(); }
  [[nodiscard]] size_t size() const { return queue_.size(); }

 private:
  std::deque<platform::Keystroke> queue_;
};

// What a machine built on this model gives the shared video and keyboard
// functions: the screen and keyboard, and a way to wait for keys.
Screen& TheScreen();
Keyboard& TheKeyboard();
// Gathers keys that arrived from outside; with `wait`, blocks a little for
// one instead of returning at once when none is there.
enum class KeyWait { kNoWait, kWaitBriefly };
void GatherKeys(KeyWait wait);

}  // namespace platform_pc
