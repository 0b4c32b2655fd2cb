// What the footprint probes share: a line of text and numbers, written to
// standard output when it ends, and the depth a stack was used to.
#pragma once

#include <stdint.h>

#include "toolchain/dos/dos.h"
#include "toolchain/dos/memory.h"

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

// "<label> stack used: N of M bytes" for the stack from `bottom` to `top`
// in `segment`, which was filled with zeros before it ran: used is what
// lies above the deepest byte that is no longer zero.
inline void ReportStackUse(const char* label, uint16_t segment,
                           uint16_t bottom, uint16_t top) {
  uint16_t deepest = bottom;
  while (deepest < top && dos::PeekByte(segment, deepest) == 0) ++deepest;
  Put(label);
  Put(" stack used: ");
  PutNumber(uint16_t(top - deepest));
  Put(" of ");
  PutNumber(uint16_t(top - bottom));
  Put(" bytes");
  EndLine();
}

}  // namespace probe
