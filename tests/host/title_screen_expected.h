// The title screen as a terminal shows it, checked on the Linux terminal
// and on the Windows console alike against the simulated machine's.
#pragma once

#include <string>

#include "pty_terminal.h"

namespace host_test {

// The first difference between the terminal and the simulated machine's
// screen at the title's key wait, or "" when it shows all of it: every
// cell's glyph and colours (light grey on black is the terminal's
// `lightGreyOnBlack`: on Linux, the terminal's own colours), and the cursor
// hidden.
[[nodiscard]] std::string TitleScreenDifference(const PtyTerminal& terminal,
                                                Colours lightGreyOnBlack = {
                                                    -1, -1, false});

}  // namespace host_test
