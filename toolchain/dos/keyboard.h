// The keyboard BIOS (interrupt 16h).
//
//   int 16h AH=00h/10h  read keystroke (plain/enhanced)
//   int 16h AH=01h/11h  test for keystroke (plain/enhanced)
//   int 16h AH=05h      put a keystroke into the keyboard buffer
#pragma once

#include <stdint.h>

#include "toolchain/dos/interrupts.h"
#include "toolchain/dos/memory.h"

namespace dos {

// Bit 4 of 0040:0096: an enhanced (101/102-key) keyboard is present.
[[nodiscard, gnu::always_inline]] inline bool HasEnhancedKeyboard() {
  return (PeekByte(kBiosDataSegment, 0x96) & 0x10) != 0;
}

// int 16h AH=00h (plain) or AH=10h (enhanced): wait for and take a key.
[[nodiscard, gnu::always_inline]] inline uint16_t ReadKey(bool enhanced) {
  return CallKeyboard<kReadsAx>(enhanced ? 0x1000 : 0x0000, 0).ax;
}

// int 16h AH=01h (plain) or AH=11h (enhanced): look at the next key without
// taking it; ZF set means the buffer is empty.
[[nodiscard, gnu::always_inline]] inline bool PeekKey(bool enhanced,
                                                      uint16_t& key) {
  KeyboardResult result = CallKeyboard<kReadsAx>(enhanced ? 0x1100 : 0x0100, 0);
  key = result.ax;
  return !result.zero;
}

// int 16h AH=05h: CH scan code, CL character; AL=0 when it was stored,
// 1 when the buffer is full.
[[nodiscard, gnu::always_inline]] inline bool StoreKeystroke(
    uint16_t keystroke) {
  return uint8_t(CallKeyboard(0x0500, keystroke).ax) == 0;
}

}  // namespace dos
