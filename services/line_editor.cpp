/*
 * Applies one keystroke at a time to a fixed buffer and tells the caller whether to go on, accept
 * the line or break off. Each step keeps cursor_ <= length_ <= kCapacity, on which the indexing in
 * Insert and Erase depends.
 */
#include "services/line_editor.h"

#include "services/keyboard.h"

namespace services {

namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEscape = 0x1B;

// PC scan codes of the editing keys.
enum EditingScan : uint8_t {
  kHome = 0x47,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDelete = 0x53,
};

}  // namespace

LineEditor::Outcome LineEditor::Feed(platform::Keystroke keystroke) {
  // Tested first, because 0000h also counts as an extended key and would be ignored there.
  if (keystroke == kBreakKeystroke) return Outcome::kBroken;
  if (IsExtendedKey(keystroke)) {
    switch (ScanCode(keystroke)) {
      case kHome:
        cursor_ = 0;
        break;
      case kEnd:
        cursor_ = length_;
        break;
      case kLeft:
        if (cursor_ > 0) --cursor_;
        break;
      case kRight:
        if (cursor_ < length_) ++cursor_;
        break;
      case kDelete:
        if (cursor_ < length_) Erase(cursor_);
        break;
      default:
        break;
    }
    return Outcome::kEditing;
  }
  switch (uint8_t character = CharacterCode(keystroke)) {
    case kCtrlC:
      return Outcome::kBroken;
    case kEnter:
      return Outcome::kEntered;
    case kEscape:
      length_ = 0;
      cursor_ = 0;
      break;
    case kBackspace:
      // With ABC and the cursor at 2, the cursor moves to 1 and B goes.
      if (cursor_ > 0) Erase(--cursor_);
      break;
    default:
      if (character >= 0x20) Insert(character);
      break;
  }
  return Outcome::kEditing;
}

void LineEditor::Insert(uint8_t character) {
  if (length_ == kCapacity) return;
  // Moves from the end down, so no byte is overwritten before it is copied.
  for (size_t i = length_; i > cursor_; --i) bytes_[i] = bytes_[i - 1];
  bytes_[cursor_++] = character;
  ++length_;
}

// Needs `at` below length_; on an empty line the unsigned length_ would wrap round.
void LineEditor::Erase(size_t at) {
  for (size_t i = at; i + 1 < length_; ++i) bytes_[i] = bytes_[i + 1];
  --length_;
}

}  // namespace services
