// What the footprint probes share: a line of text and numbers, written to
// standard output when it ends.
#pragma once

#include <stdint.h>

#include "toolchain/dos/dos.h"

namespace probe {

inline char line[64];
inline unsigned lineLength = 0;

inline void Put(const char* text) {
  while (*text != 0) line[lineLength++] = *text++;
}

inline void PutNumber(uint32_t value) {
  char digits[10];
  unsigned count = 0;
  do {
    digits[count++] = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count != 0) line[lineLength++] = digits[--count];
}

inline void EndLine() {
  Put("\r\n");
  (void)dos::Write(1, line, uint16_t(lineLength));
  lineLength = 0;
}

}  // namespace probe
