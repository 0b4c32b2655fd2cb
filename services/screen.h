// The screen rules that the services share: taking the screen over, the
// cursor, and the new line of the text view.
#pragma once

#include "services/text.h"

namespace services {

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

// Whether printing goes to a redirected standard output instead of the
// screen.
[[nodiscard]] bool PrintingIsRedirected();
// Writes to redirected standard output; a failure ends the program.
void WriteRedirected(TextView text);

}  // namespace services
