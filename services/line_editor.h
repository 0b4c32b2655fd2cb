// The line editor behind InputLine, as state plus one step per keystroke.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace services {

class LineEditor {
 public:
  static constexpr size_t kCapacity = 255;

  enum class Outcome { kEditing, kEntered, kBroken };

  // Applies one keystroke: characters are inserted at the cursor (refused
  // past 255), Enter ends the line wherever the cursor stands, Ctrl-C and
  // Ctrl-Break break off, and Backspace, Delete, Left, Right, Home, End and
  // Esc edit.
  Outcome Feed(platform::Keystroke keystroke);

  // Empty again, for the next line.
  void Clear() { length_ = cursor_ = 0; }

  [[nodiscard]] const uint8_t* bytes() const { return bytes_; }
  [[nodiscard]] size_t length() const { return length_; }
  [[nodiscard]] size_t cursor() const { return cursor_; }

 private:
  void Insert(uint8_t character);
  void Erase(size_t at);

  uint8_t bytes_[kCapacity] = {};
  size_t length_ = 0;
  size_t cursor_ = 0;
};

}  // namespace services
