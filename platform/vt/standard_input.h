// Redirected standard input in UTF-8, read as the PC's code page 437 bytes.
#pragma once

#include <cstdint>
#include <deque>

#include "common/utf8.h"

namespace platform_vt {

class InputConverter {
 public:
  // Takes the next byte read and appends the CP437 bytes of the characters
  // it completes. A character without a CP437 form, or a malformed one, is
  // dropped.
  void Feed(uint8_t raw, std::deque<uint8_t>& ready);

 private:
  common::utf8::StreamDecoder decoder_;
};

}  // namespace platform_vt
