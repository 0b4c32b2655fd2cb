// The title screen as a terminal shows it, checked on the Linux terminal
// and on the Windows console alike.
#pragma once

#include <string>

#include "pty_terminal.h"

namespace host_test {

// The first difference between the terminal and the waiting title screen,
// or "" when it shows all of it: the boxes, the notice, blank rows, light
// grey on black everywhere (which the terminal shows as
// `lightGreyOnBlack`), and the cursor hidden.
[[nodiscard]] std::string TitleScreenDifference(const PtyTerminal& terminal,
                                                Colours lightGreyOnBlack = {
                                                    7, 0, false});

}  // namespace host_test
