// The three ways into the BIOS and DOS: interrupts 10h (video), 16h
// (keyboard) and 21h (DOS). Every BIOS or DOS call in video.h, keyboard.h,
// dos.h and memory.h goes through one of them, so the register rules of an
// interrupt are written once, beside its entry point. (EXEC is the one
// exception: DOS 2.x destroys every register in it, so it is a routine of
// its own, execute.cpp.)
//
// The code is built with gcc -m16: it runs in real mode with CS=DS=ES=SS,
// and gcc assumes ES=DS and never uses FS (memory.h reaches far memory
// through FS). Each entry point is always inlined: it is a few
// instructions, fewer than a call with its register set-up.
#pragma once

#include <stdint.h>

namespace dos {

// The general registers of a BIOS or DOS call, in and out.
struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
};

// Which registers besides AX a call reads. One it does not read keeps
// whatever it holds: no instruction sets it, which saves a prefixed move
// for every such register of every call.
enum Reads : uint8_t {
  kReadsAx = 0,
  kReadsBx = 1,
  kReadsCx = 2,
  kReadsDx = 4,
  kReadsSi = 8,
  kReadsAll = kReadsBx | kReadsCx | kReadsDx,
};

// Marks the registers of `registers` that the call does not read as
// holding what they hold.
template <uint8_t kReads>
[[gnu::always_inline]] inline void LeaveUnread(Registers& registers) {
  if constexpr ((kReads & kReadsBx) == 0) asm("" : "=b"(registers.bx));
  if constexpr ((kReads & kReadsCx) == 0) asm("" : "=c"(registers.cx));
  if constexpr ((kReads & kReadsDx) == 0) asm("" : "=d"(registers.dx));
}

// int 10h: AX, BX, CX, DX in and out. Some BIOSes destroy BP and DS in
// int 10h, so both are saved around it.
template <uint8_t kReads = kReadsAll>
[[gnu::always_inline]] inline Registers CallVideo(Registers registers) {
  LeaveUnread<kReads>(registers);
  asm volatile("push %%bp\n\tpushw %%ds\n\tint $0x10\n\tpopw %%ds\n\tpop %%bp"
               : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                 "+d"(registers.dx)
               :
               : "cc", "memory");
  return registers;
}

// What int 16h gives back: AX, and the zero flag (set by AH=01h/11h when no
// key is waiting).
struct KeyboardResult {
  uint16_t ax;
  bool zero;
};

// int 16h: AX in and out, CX in (a keystroke to store), the zero flag out.
template <uint8_t kReads = kReadsCx>
[[gnu::always_inline]] inline KeyboardResult CallKeyboard(uint16_t ax,
                                                          uint16_t cx) {
  if constexpr ((kReads & kReadsCx) == 0) asm("" : "=c"(cx));
  bool zero;
  asm volatile("int $0x16" : "+a"(ax), "=@ccz"(zero) : "c"(cx) : "memory");
  return {ax, zero};
}

// The result of a DOS call: the registers out, and the carry flag, which
// DOS sets on error (then AX holds the DOS error code).
struct DosResult {
  Registers registers;
  bool failed;
};

// int 21h: AX, BX, CX, DX in and out, the carry flag out; DS, ES and SI are
// ours and untouched.
template <uint8_t kReads = kReadsAll>
[[gnu::always_inline]] inline DosResult CallDos(Registers registers) {
  LeaveUnread<kReads>(registers);
  bool failed;
  asm volatile("int $0x21"
               : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                 "+d"(registers.dx), "=@ccc"(failed)
               :
               : "memory");
  return {registers, failed};
}

// int 21h as above, with ES in and out and SI in, for the calls that take
// or return a segment in ES or an offset in SI. ES is saved around the
// call, since gcc assumes it is ours.
template <uint8_t kReads = kReadsAll | kReadsSi>
[[gnu::always_inline]] inline DosResult CallDos(Registers registers,
                                                uint16_t& es, uint16_t si) {
  LeaveUnread<kReads>(registers);
  if constexpr ((kReads & kReadsSi) == 0) asm("" : "=S"(si));
  bool failed;
  asm volatile(
      "pushw %%es\n\tmovw %[es], %%es\n\tint $0x21\n\tmovw %%es, %[es]\n\t"
      "popw %%es"
      : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
        "+d"(registers.dx), [es] "+r"(es), "=@ccc"(failed)
      : "S"(si)
      : "memory");
  return {registers, failed};
}

// Our own segment (CS=DS=ES=SS in a .COM program).
[[nodiscard, gnu::always_inline]] inline uint16_t CodeSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// The 16-bit offset of something in our own segment, for DS:DX arguments.
[[nodiscard, gnu::always_inline]] inline uint16_t Near(const void* address) {
  return uint16_t(reinterpret_cast<uintptr_t>(address));
}

struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};
static_assert(sizeof(FarPointer) == 4);

}  // namespace dos
