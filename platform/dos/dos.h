// What KESTROVA.COM's entry asks of dos.cpp before the logic starts.
#pragma once

namespace platform {

// Notes the display page found at start, to be selected again at the end.
void RecordStartState();

}  // namespace platform
