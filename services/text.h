// Text: a byte string in code page 437 of 0 to 32767 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_view.h"

namespace services {

constexpr size_t kTextCapacity = 32767;

// A view of bytes that somebody else owns: screen constants, or a Text.
using TextView = common::ByteView;

// An owned Text. Assigning one gives the variable its own copy and releases
// the previous value; a Text an operation returns is moved in. Running out
// of text storage ends the program with "Out of memory".
class Text {
 public:
  constexpr Text() = default;
  explicit Text(TextView view);
  Text(const Text& other) : Text(other.view()) {}
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();

  [[nodiscard]] TextView view() const { return {bytes_, length_}; }
  operator TextView() const { return view(); }
  [[nodiscard]] size_t length() const { return length_; }
  [[nodiscard]] const uint8_t* bytes() const { return bytes_; }

  // A new text of `length` bytes for the services to fill.
  static Text OfLength(size_t length, uint8_t*& storage);

 private:
  void Release();

  uint8_t* bytes_ = nullptr;
  size_t length_ = 0;
};

// A new text, left then right. Over 32767 bytes: "Illegal function call".
[[nodiscard]] Text JoinText(TextView left, TextView right);

}  // namespace services
