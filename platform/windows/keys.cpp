/*
 * Turns a console key event into a BIOS keystroke by trying three sources in order: a table of
 * virtual-key codes, the event's character as ASCII, then its byte in code page 437. Shift, Ctrl
 * and Alt are first reduced to one modifier, which the first two sources use. The caller's
 * keystroke is written only when the result is true.
 */
#include "platform/windows/keys.h"

#include "platform/pc/scan_codes.h"
#include "platform/vt/cp437.h"

namespace windows {

namespace {

using platform::Keystroke;

// The keys without a character, by their virtual-key codes.
struct VirtualKey {
  WORD code;
  const pc::ExtendedKey& key;
};
const VirtualKey kVirtualKeys[] = {
    {VK_UP, pc::kUp},         {VK_DOWN, pc::kDown},     {VK_RIGHT, pc::kRight},
    {VK_LEFT, pc::kLeft},     {VK_HOME, pc::kHome},     {VK_END, pc::kEnd},
    {VK_INSERT, pc::kInsert}, {VK_DELETE, pc::kDelete}, {VK_PRIOR, pc::kPageUp},
    {VK_NEXT, pc::kPageDown}, {VK_F1, pc::kF1},         {VK_F2, pc::kF2},
    {VK_F3, pc::kF3},         {VK_F4, pc::kF4},         {VK_F5, pc::kF5},
    {VK_F6, pc::kF6},         {VK_F7, pc::kF7},         {VK_F8, pc::kF8},
    {VK_F9, pc::kF9},         {VK_F10, pc::kF10},       {VK_F11, pc::kF11},
    {VK_F12, pc::kF12},
};

// AltGr is Right Alt with Left Ctrl and types characters: it is no Alt.
pc::Modifier ModifierOf(DWORD state) {
  bool alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  bool control = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  if (alt && !control) return pc::Modifier::kAlt;
  if (control && !alt) return pc::Modifier::kControl;
  // With Alt and Ctrl both down neither test above passes, so AltGr with Shift counts as Shift.
  if (state & SHIFT_PRESSED) return pc::Modifier::kShift;
  return pc::Modifier::kNone;
}

}  // namespace

bool KeystrokeOf(const KEY_EVENT_RECORD& key, Keystroke& keystroke) {
  // Ctrl-Break comes through the control handler.
  if (key.wVirtualKeyCode == VK_CANCEL) return false;
  pc::Modifier modifier = ModifierOf(key.dwControlKeyState);
  // Searched before the character, because these keys carry character 0, which is refused below.
  for (const VirtualKey& each : kVirtualKeys) {
    if (each.code == key.wVirtualKeyCode) {
      keystroke = pc::KeystrokeOf(each.key, modifier);
      return true;
    }
  }
  wchar_t character = key.uChar.UnicodeChar;
  if (character == 0) return false;
  // Must precede the ASCII test, which would also take a tab (09h).
  if (character == L'\t' && modifier == pc::Modifier::kShift) {
    keystroke = pc::kShiftTab;
    return true;
  }
  if (character < 0x80) {
    keystroke = pc::KeystrokeOf(uint8_t(character), modifier);
    return true;
  }
  // No modifier is passed on here, so Alt makes no difference to a character beyond ASCII.
  uint8_t cp437 = 0;
  if (!vt::ByteOf(char32_t(character), cp437)) return false;
  keystroke = pc::KeystrokeOf(cp437);
  return true;
}

}  // namespace windows
