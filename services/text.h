// Text: a byte string in code page 437 of 0 to 32767 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace services {

constexpr size_t kTextCapacity = 32767;

// A view of bytes that somebody else owns: screen constants, or a Text.
class TextView {
 public:
  constexpr TextView() = default;
  TextView(const uint8_t* bytes, size_t length)
      : characters_(reinterpret_cast<const char*>(bytes)), length_(length) {}
  // From a string literal; the terminating NUL is not part of the text.
  template <size_t N>
  constexpr TextView(const char (&literal)[N])
      : characters_(literal), length_(N - 1) {}

  [[nodiscard]] const uint8_t* bytes() const {
    return reinterpret_cast<const uint8_t*>(characters_);
  }
  [[nodiscard]] constexpr size_t length() const { return length_; }
  [[nodiscard]] constexpr bool empty() const { return length_ == 0; }
  [[nodiscard]] constexpr uint8_t operator[](size_t i) const {
    return uint8_t(characters_[i]);
  }

 private:
  // Kept as char so that literals make constant views.
  const char* characters_ = nullptr;
  size_t length_ = 0;
};

// Equal only with the same length and the same bytes in the same order.
[[nodiscard]] bool operator==(TextView left, TextView right);
[[nodiscard]] inline bool operator!=(TextView left, TextView right) {
  return !(left == right);
}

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
