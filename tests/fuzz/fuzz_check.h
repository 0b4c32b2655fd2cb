// What a fuzz program does when a property fails: it names the property and
// aborts, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", property);
  std::abort();
}

// Splits an input into pieces of 1 to 16 bytes, their sizes drawn from a
// seed, so that a decoder meets sequences cut at every place.
class Pieces {
 public:
  Pieces(const uint8_t* data, size_t size, uint8_t seed)
      : at_(data), end_(data + size), state_(seed | 0x100u) {}

  // The next piece; false when none is left.
  bool Next(const uint8_t*& piece, size_t& length) {
    if (at_ == end_) return false;
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    length = 1 + state_ % 16;
    if (length > size_t(end_ - at_)) length = size_t(end_ - at_);
    piece = at_;
    at_ += length;
    return true;
  }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
  uint32_t state_;
};

}  // namespace fuzz
