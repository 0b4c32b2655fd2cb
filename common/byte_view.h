// A view of bytes that somebody else owns: a literal, a buffer, a Text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ascii.h"

namespace common {

class ByteView {
 public:
  constexpr ByteView() = default;
  ByteView(const uint8_t* bytes, size_t length)
      : characters_(reinterpret_cast<const char*>(bytes)), length_(length) {}
  constexpr ByteView(const char* characters, size_t length)
      : characters_(characters), length_(length) {}
  // From a string literal; the terminating NUL is not part of the view.
  template <size_t N>
  constexpr ByteView(const char (&literal)[N])
      : characters_(literal), length_(N - 1) {}

  // The bytes of a NUL-terminated string, the NUL not included.
  [[nodiscard]] static constexpr ByteView OfString(const char* text) {
    return {text, Length(text)};
  }

  [[nodiscard]] const uint8_t* bytes() const {
    return reinterpret_cast<const uint8_t*>(characters_);
  }
  [[nodiscard]] constexpr const char* characters() const { return characters_; }
  [[nodiscard]] constexpr size_t length() const { return length_; }
  [[nodiscard]] constexpr bool empty() const { return length_ == 0; }
  [[nodiscard]] constexpr uint8_t operator[](size_t i) const {
    return uint8_t(characters_[i]);
  }
  // The bytes from `start` on; empty past the end.
  [[nodiscard]] constexpr ByteView From(size_t start) const {
    return start >= length_ ? ByteView{}
                            : ByteView{characters_ + start, length_ - start};
  }

 private:
  // Kept as char so that literals make constant views.
  const char* characters_ = nullptr;
  size_t length_ = 0;
};

// Equal only with the same length and the same bytes in the same order.
[[nodiscard]] constexpr bool operator==(ByteView left, ByteView right) {
  if (left.length() != right.length()) return false;
  for (size_t i = 0; i < left.length(); ++i) {
    if (left[i] != right[i]) return false;
  }
  return true;
}
[[nodiscard]] constexpr bool operator!=(ByteView left, ByteView right) {
  return !(left == right);
}

}  // namespace common
