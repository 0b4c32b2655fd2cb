/*
 * Runs bytes through a UTF-8 decoder that carries unfinished characters between calls, queueing
 * only those ByteOf maps to CP437.
 */
#include "platform/vt/standard_input.h"

#include "platform/vt/cp437.h"

namespace platform_vt {

void InputConverter::Feed(uint8_t raw, std::deque<uint8_t>& ready) {
  char32_t characters[2];
  size_t decoded = decoder_.Feed(raw, characters);
  for (size_t i = 0; i < decoded; ++i) {
    uint8_t cp437 = 0;
    if (ByteOf(characters[i], cp437)) ready.push_back(cp437);
  }
}

}  // namespace platform_vt
