// What a terminal says about itself, checked against the PC screen: its
// size, and its answer to the question where its cursor is.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform_vt {

struct TerminalSize {
  int columns;
  int rows;
};

// The title screen needs this much room.
constexpr int kLeastColumns = 40;
constexpr int kLeastRows = 24;
[[nodiscard]] bool HoldsTheTitleScreen(TerminalSize size);

// The PC screen drawn on a terminal of `size`. A BIOS keeps rows and
// columns in a byte, so a larger terminal shows the screen in its top left.
constexpr int kMostCells = 255;
struct ScreenSize {
  uint8_t columns;
  uint8_t rows;
};
[[nodiscard]] ScreenSize ScreenSizeOf(TerminalSize size);

// Asks for the cursor position (DSR); the answer is ESC [ row ; column R.
constexpr char kCursorQuery[] = "\x1b[6n";

// Finds the answer in `bytes`, and takes it out of them.
[[nodiscard]] bool TakeCursorReport(std::string& bytes,
                                    platform::CursorPosition& position);

// Where the PC's cursor starts: where the terminal's is, kept inside the
// screen. Without an answer the shell's prompt is taken to be on the last
// row.
[[nodiscard]] platform::CursorPosition StartingCursor(
    bool answered, platform::CursorPosition reported, ScreenSize screen);

}  // namespace platform_vt
