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

// A setting (TERM, KESTROVA_SCREEN) as a message shows it: a byte that
// would act on the terminal, or end the line, is '?'.
[[nodiscard]] std::string Shown(const char* name);

// Whether terminfo says the terminal answers the cursor question (u7).
[[nodiscard]] bool AnswersCursorQuestion();

// terminfo's way into and out of the alternate screen (smcup, rmcup);
// empty where the terminal has none. After DescribeTerminal succeeded.
struct AlternateScreen {
  std::string enter;
  std::string leave;
};
[[nodiscard]] AlternateScreen DescribeAlternateScreen();

}  // namespace platform_linux
