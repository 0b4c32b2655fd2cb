// What terminfo says about the terminal named by TERM, where terminals
// differ: whether it can place the cursor at all, whether erasing fills in
// the current colour, and its line-drawing set and how it is designated.
#pragma once

#include <string>

#include "platform/vt/display.h"

namespace platform_linux {

// Fills `traits` for the terminal on `descriptor`, drawing in `charset`.
// False, with a one-line reason in `refusal`, for a terminal that cannot
// address the cursor: TERM unset, unknown to terminfo, or without cup.
[[nodiscard]] bool DescribeTerminal(int descriptor, const platform_vt::Charset& charset,
                                    platform_vt::TerminalTraits& traits,
                                    std::string& refusal);

}  // namespace platform_linux
