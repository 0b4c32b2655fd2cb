// Console key events to BIOS keystrokes.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace platform_windows {

enum class KeyEvent {
  kKeystroke,  // `keystroke` is set
  kNoKey,      // Shift, Ctrl, Alt or a lock key alone; Ctrl-Break
  kRefused,    // a character that cannot be typed: refused with the bell
};

// What a key that went down is: the character in code page 437 with the
// key's PC scan code, or 0 and the scan code of a key without a character.
// Characters that code page 437 lacks, and the glyphs it shows in its
// control slots (01h-1Fh, 7Fh), which must not act as control keys, cannot
// be typed; a character outside the first plane counts once, at its first
// half.
[[nodiscard]] KeyEvent KeystrokeOf(const KEY_EVENT_RECORD& key,
                                   platform::Keystroke& keystroke);

}  // namespace platform_windows
