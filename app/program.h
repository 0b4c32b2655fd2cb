// The viewer's own logic: the entry point, its two modes and the text
// variables they share.
#pragma once

#include "services/text.h"

namespace app {

// The program-wide text variables, empty at start.
extern services::Text switchText;
extern services::Text searchDir;
extern services::Text listCommand;

// The single entry point of the logic; it never returns.
[[noreturn]] void RunKestrova();

void ShowTitleScreen();
[[gnu::noinline]] void RunAttributeListings();

}  // namespace app
