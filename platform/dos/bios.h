// The screen found at start (bios.cpp): noted by KESTROVA.COM's entry
// before the logic starts, and given back at the end.
#pragma once

namespace platform {

// Notes the mode, rows and display page found at start.
void RecordStartVideo();

// Selects the display page found at start again.
void RestoreStartPage();

}  // namespace platform
