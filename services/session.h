// What the services took over at start and keep for the run. Shared by the
// services' own files; the logic never sees it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace services {

struct Session {
  bool breakCheckingFound = false;
  uint16_t cursorShapeFound = 0x0607;
  uint8_t videoModeFound = 0;
  bool screenTakenOver = false;  // the first screen operation has run
  bool cursorHidden = false;
  uint8_t attribute = 0x07;
  uint8_t columns = 80;
  uint8_t rows = 25;
};

Session& TheSession();

// Called by every screen operation before it acts.
void TakeOverScreen();
// Notes the columns and rows of the mode in force.
void ReadGeometry();
void HideCursor();
void ShowCursor();
// Column 1 of the next row; on the last row of the text view the view
// scrolls up one row, and from the last row of the screen the cursor goes
// to the last row of the view after the scroll.
void NewLine();

// Gives back what the services changed and ends the process.
[[noreturn]] void EndSession(uint8_t exitCode);

}  // namespace services
