// Keystroke rules shared by PollKey and the line editor.
#pragma once

#include "platform/platform.h"

namespace services {

// The keystroke parts the services look at.
[[nodiscard]] inline uint8_t CharacterCode(platform::Keystroke keystroke) {
  return uint8_t(keystroke & 0xFF);
}
[[nodiscard]] inline uint8_t ScanCode(platform::Keystroke keystroke) {
  return uint8_t(keystroke >> 8);
}
// A key with no character code: function, cursor and editing keys. The
// enhanced BIOS marks the grey keys with E0h in place of 0.
[[nodiscard]] inline bool IsExtendedKey(platform::Keystroke keystroke) {
  uint8_t character = CharacterCode(keystroke);
  return character == 0 || (character == 0xE0 && ScanCode(keystroke) != 0);
}

// Ctrl-Break leaves an empty entry (0000h) in the keyboard buffer.
constexpr platform::Keystroke kBreakKeystroke = 0x0000;

// Keystrokes the poll drops: Ctrl-Break's empty entry, and the combinations
// that only an enhanced keyboard sends.
[[nodiscard]] bool IsDroppedByPoll(platform::Keystroke keystroke);

// One byte of redirected standard input; false at its end, which a 00h
// byte also is.
[[nodiscard]] bool ReadRedirectedByte(uint8_t& byte);

// Takes the next keystroke the poll does not drop; false when none waits.
[[nodiscard]] bool TakeKeystroke(platform::Keystroke& keystroke);

}  // namespace services
