// Console key events to BIOS keystrokes.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace platform_windows {

// The keystroke of a key that went down: the character in code page 437
// with the key's PC scan code, or 0 and the scan code of a key without a
// character. False for keys that make none: Shift, Ctrl, Alt and the lock
// keys alone, and characters that code page 437 lacks.
[[nodiscard]] bool KeystrokeOf(const KEY_EVENT_RECORD& key,
                               platform::Keystroke& keystroke);

}  // namespace platform_windows
