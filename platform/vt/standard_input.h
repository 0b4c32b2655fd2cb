// Redirected standard input, read as the PC's code page 437 bytes.
#pragma once

#include <cstdint>
#include <deque>

#include "common/utf8.h"

namespace platform_vt {

// Standard input is read a byte at a time, so that a child started later
// finds every byte we did not use. `Source` is the machine's side: its
// ReadByte(raw, status) gives the next byte read, or false at the end of
// the input or on a failure, which it states in `status`; its Decode(raw,
// ready) appends the CP437 bytes of the characters that `raw` completes.
template <typename Source>
class StandardInput {
 public:
  template <typename Status>
  [[nodiscard]] bool Read(uint8_t& byte, Status& status) {
    status = {};
    while (ready_.empty()) {
      uint8_t raw = 0;
      if (!source_.ReadByte(raw, status)) return false;
      source_.Decode(raw, ready_);
    }
    byte = ready_.front();
    ready_.pop_front();
    return true;
  }

 private:
  Source source_;
  std::deque<uint8_t> ready_;
};

// UTF-8 to CP437.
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
