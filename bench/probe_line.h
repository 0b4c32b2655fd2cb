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

// The lowest offset from `from` to `top` in `segment` whose byte is not
// zero; `top` when there is none.
inline uint16_t FirstNonZero(uint16_t segment, uint16_t from, uint16_t top) {
  while (from < top && dos::PeekByte(segment, from) == 0) ++from;
  return from;
}

// "<label> stack used: N of M bytes" for the stack from `bottom` to `top`,
// whose deepest point is `deepest`.
inline void ReportStackUse(const char* label, uint16_t deepest,
                           uint16_t bottom, uint16_t top) {
  Put(label);
  Put(" stack used: ");
  PutNumber(uint16_t(top - deepest));
  Put(" of ");
  PutNumber(uint16_t(top - bottom));
  Put(" bytes");
  EndLine();
}

}  // namespace probe
