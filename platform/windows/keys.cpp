#include "platform/windows/keys.h"

#include "platform/pc/scan_codes.h"
#include "platform/vt/cp437.h"

namespace platform_windows {

namespace {

using platform::Keystroke;

// The keys without a character, by their virtual-key codes.
struct VirtualKey {
  WORD code;
  const platform_pc::ExtendedKey& key;
};
const VirtualKey kVirtualKeys[] = {
    {VK_UP, platform_pc::kUp},         {VK_DOWN, platform_pc::kDown},     {VK_RIGHT, platform_pc::kRight},
    {VK_LEFT, platform_pc::kLeft},     {VK_HOME, platform_pc::kHome},     {VK_END, platform_pc::kEnd},
    {VK_INSERT, platform_pc::kInsert}, {VK_DELETE, platform_pc::kDelete}, {VK_PRIOR, platform_pc::kPageUp},
    {VK_NEXT, platform_pc::kPageDown}, {VK_F1, platform_pc::kF1},         {VK_F2, platform_pc::kF2},
    {VK_F3, platform_pc::kF3},         {VK_F4, platform_pc::kF4},         {VK_F5, platform_pc::kF5},
    {VK_F6, platform_pc::kF6},         {VK_F7, platform_pc::kF7},         {VK_F8, platform_pc::kF8},
    {VK_F9, platform_pc::kF9},         {VK_F10, platform_pc::kF10},       {VK_F11, platform_pc::kF11},
    {VK_F12, platform_pc::kF12},
};

// AltGr is Right Alt with Left Ctrl and types characters: it is no Alt.
platform_pc::Modifier ModifierOf(DWORD state) {
  bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  bool control = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  if (alt && !control) return platform_pc::Modifier::kAlt;
  if (control && !alt) return platform_pc::Modifier::kControl;
  if (state & SHIFT_PRESSED) return platform_pc::Modifier::kShift;
  return platform_pc::Modifier::kNone;
}

}  // namespace

KeyEvent KeystrokeOf(const KEY_EVENT_RECORD& key, Keystroke& keystroke) {
  // Ctrl-Break comes through the control handler.
  if (key.wVirtualKeyCode == VK_CANCEL) return KeyEvent::kNoKey;
  platform_pc::Modifier modifier = ModifierOf(key.dwControlKeyState);
  for (const VirtualKey& each : kVirtualKeys) {
    if (each.code == key.wVirtualKeyCode) {
      keystroke = platform_pc::KeystrokeOf(each.key, modifier);
      return KeyEvent::kKeystroke;
    }
  }
  wchar_t character = key.uChar.UnicodeChar;
  if (character == 0) return KeyEvent::kNoKey;
  if (character == L'\t' && modifier == platform_pc::Modifier::kShift) {
    keystroke = platform_pc::kShiftTab;
    return KeyEvent::kKeystroke;
  }
  if (character < 0x80) {
    keystroke = platform_pc::KeystrokeOf(uint8_t(character), modifier);
    return KeyEvent::kKeystroke;
  }
  // The second half of a character outside the first plane.
  if (character >= 0xDC00 && character <= 0xDFFF) return KeyEvent::kNoKey;
  uint8_t cp437 = 0;
  if (!platform_vt::ByteOf(char32_t(character), cp437) || cp437 < 0x20 ||
      cp437 == 0x7F) {
    return KeyEvent::kRefused;
  }
  keystroke = platform_pc::KeystrokeOf(cp437);
  return KeyEvent::kKeystroke;
}

}  // namespace platform_windows
