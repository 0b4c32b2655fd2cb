// Scan codes of the US PC keyboard, shared by the machines that make
// keystrokes from characters or from keys of their own.
#pragma once

#include <cstdint>

#include "common/ascii.h"
#include "platform/platform.h"

namespace platform_pc {

// Scan codes for ASCII 20h to 7Eh, as the BIOS reports them for the
// unshifted and shifted key alike.
inline constexpr uint8_t kPrintableScanCodes[95] = {
    // space ! " # $ % & ' ( ) * + , - . /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D,
    0x33, 0x0C, 0x34, 0x35,
    // 0-9
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
    // : ; < = > ? @
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,
    // A-Z
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
    0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,
    0x15, 0x2C,
    // [ \ ] ^ _ `
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,
    // a-z
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
    0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,
    0x15, 0x2C,
    // { | } ~
    0x1A, 0x2B, 0x1B, 0x29};

// The scan code of a printable ASCII character; 0 for any other byte.
[[nodiscard]] inline uint8_t ScanCodeOf(uint8_t character) {
  if (character < 0x20 || character > 0x7E) return 0;
  return kPrintableScanCodes[character - 0x20];
}

// The keystroke of a character typed on the keyboard: its scan code and
// itself; bytes without a key of their own come with scan code 0.
[[nodiscard]] inline platform::Keystroke KeystrokeOf(uint8_t character) {
  return platform::Keystroke(ScanCodeOf(character) << 8 | character);
}

// The one modifier a keystroke tells: Alt before Ctrl before Shift.
enum class Modifier : uint8_t { kNone, kShift, kControl, kAlt };

// A key without a character code, and its scan codes plain and with each
// modifier.
struct ExtendedKey {
  uint8_t plain, shift, control, alt;
};
//                                 plain shift ctrl  alt
inline constexpr ExtendedKey kUp{0x48, 0x48, 0x8D, 0x98};
inline constexpr ExtendedKey kDown{0x50, 0x50, 0x91, 0xA0};
inline constexpr ExtendedKey kRight{0x4D, 0x4D, 0x74, 0x9D};
inline constexpr ExtendedKey kLeft{0x4B, 0x4B, 0x73, 0x9B};
inline constexpr ExtendedKey kHome{0x47, 0x47, 0x77, 0x97};
inline constexpr ExtendedKey kEnd{0x4F, 0x4F, 0x75, 0x9F};
inline constexpr ExtendedKey kInsert{0x52, 0x52, 0x92, 0xA2};
inline constexpr ExtendedKey kDelete{0x53, 0x53, 0x93, 0xA3};
inline constexpr ExtendedKey kPageUp{0x49, 0x49, 0x84, 0x99};
inline constexpr ExtendedKey kPageDown{0x51, 0x51, 0x76, 0xA1};
inline constexpr ExtendedKey kF1{0x3B, 0x54, 0x5E, 0x68};
inline constexpr ExtendedKey kF2{0x3C, 0x55, 0x5F, 0x69};
inline constexpr ExtendedKey kF3{0x3D, 0x56, 0x60, 0x6A};
inline constexpr ExtendedKey kF4{0x3E, 0x57, 0x61, 0x6B};
inline constexpr ExtendedKey kF5{0x3F, 0x58, 0x62, 0x6C};
inline constexpr ExtendedKey kF6{0x40, 0x59, 0x63, 0x6D};
inline constexpr ExtendedKey kF7{0x41, 0x5A, 0x64, 0x6E};
inline constexpr ExtendedKey kF8{0x42, 0x5B, 0x65, 0x6F};
inline constexpr ExtendedKey kF9{0x43, 0x5C, 0x66, 0x70};
inline constexpr ExtendedKey kF10{0x44, 0x5D, 0x67, 0x71};
inline constexpr ExtendedKey kF11{0x85, 0x87, 0x89, 0x8B};
inline constexpr ExtendedKey kF12{0x86, 0x88, 0x8A, 0x8C};

[[nodiscard]] inline uint8_t ScanCodeOf(const ExtendedKey& key,
                                        Modifier modifier) {
  const uint8_t scans[] = {key.plain, key.shift, key.control, key.alt};
  return scans[int(modifier)];
}

[[nodiscard]] inline platform::Keystroke KeystrokeOf(const ExtendedKey& key,
                                                     Modifier modifier) {
  return platform::Keystroke(ScanCodeOf(key, modifier) << 8);
}

// Shift-Tab has no character code.
inline constexpr platform::Keystroke kShiftTab = 0x0F00;

// Keystrokes of the control bytes that are keys of their own; the other
// control bytes are Ctrl with a letter or symbol.
struct ControlKey {
  uint8_t byte;
  platform::Keystroke keystroke;
  platform::Keystroke withAlt;
};
inline constexpr ControlKey kControlKeys[] = {
    // byte                  keystroke withAlt     key
    {common::kNul, 0x0300, 0x0300},             // Ctrl-@ (Ctrl-2)
    {common::kBackspace, 0x0E08, 0x0E00},       // Backspace (as Ctrl-H)
    {common::kTab, 0x0F09, 0xA500},             // Tab
    {common::kCarriageReturn, 0x1C0D, 0x1C00},  // Enter
    {common::kEscape, 0x011B, 0x0100},          // Esc
    {common::kDelete, 0x0E08, 0x0E00},          // Backspace
};

// Alt with a digit, minus or equals has scan codes of its own.
inline constexpr char kAltRowKeys[] = "1234567890-=";
inline constexpr uint8_t kAltRowFirstScan = 0x78;

// The keystroke of a byte below 80h typed with `modifier`; Alt takes the
// character code away.
[[nodiscard]] inline platform::Keystroke KeystrokeOf(uint8_t byte,
                                                     Modifier modifier) {
  using platform::Keystroke;
  for (const ControlKey& key : kControlKeys) {
    if (key.byte == byte) {
      return modifier == Modifier::kAlt ? key.withAlt : key.keystroke;
    }
  }
  if (byte < common::kSpace) {
    uint8_t scan = ScanCodeOf(uint8_t(byte + 0x40));
    return modifier == Modifier::kAlt ? Keystroke(scan << 8)
                                      : Keystroke(scan << 8 | byte);
  }
  if (modifier != Modifier::kAlt || byte == common::kSpace) {
    return KeystrokeOf(byte);
  }
  for (int i = 0; kAltRowKeys[i] != 0; ++i) {
    if (kAltRowKeys[i] == byte) return Keystroke((kAltRowFirstScan + i) << 8);
  }
  return Keystroke(ScanCodeOf(byte) << 8);
}

}  // namespace platform_pc
