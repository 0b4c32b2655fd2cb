// Memory outside our own segment (through FS, which gcc never uses), the
// interrupt vector table, and DOS's memory blocks.
//
//   int 21h AH=35h  get interrupt vector
//   int 21h AH=4Ah  resize memory block
//   int 21h AH=52h  list of lists (first memory control block)
#pragma once

#include <stdint.h>

#include "toolchain/dos/interrupts.h"

namespace dos {

// ---- Far memory, through FS ------------------------------------------------

[[nodiscard, gnu::always_inline]] inline uint8_t PeekByte(uint16_t segment,
                                                          uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%%bx), %0"
               : "=q"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

[[nodiscard, gnu::always_inline]] inline uint16_t PeekWord(uint16_t segment,
                                                           uint16_t offset) {
  uint16_t value;
  asm volatile("movw %1, %%fs\n\tmovw %%fs:(%%bx), %0"
               : "=r"(value)
               : "r"(segment), "b"(offset)
               : "memory");
  return value;
}

[[gnu::always_inline]] inline void PokeWord(uint16_t segment, uint16_t offset,
                                            uint16_t value) {
  asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%%bx)"
               :
               : "r"(segment), "b"(offset), "r"(value)
               : "memory");
}

// Stores `count` words at segment:offset on, each the next byte of
// `bytes` with `high` above it: text cells of one attribute.
[[gnu::always_inline]] inline void PokeBytesWithHigh(uint16_t segment,
                                                     uint16_t offset,
                                                     const uint8_t* bytes,
                                                     uint16_t count,
                                                     uint8_t high) {
  // AX is changed: lodsb loads each byte into AL.
  uint16_t cell = uint16_t(high << 8);
  asm volatile(
      "pushw %%es\n\tmovw %[segment], %%es\n\tjcxz 2f\n"
      "1:\tlodsb\n\tstosw\n\tloop 1b\n"
      "2:\tpopw %%es"
      : "+S"(bytes), "+D"(offset), "+c"(count), "+a"(cell)
      : [segment] "r"(segment)
      : "memory");
}

// The BIOS data area.
constexpr uint16_t kBiosDataSegment = 0x0040;

// ---- The interrupt vector table at 0000:0000 -------------------------------

// Read and written in place, as DOS's own int 21h AH=35h and AH=25h do:
// four bytes a vector, offset then segment. The offset is written before
// BX is read again, so it must not be given BX (early clobber).
[[nodiscard, gnu::always_inline]] inline FarPointer GetVector(uint8_t vector) {
  FarPointer handler;
  asm volatile("movw %w2, %%fs\n\tmovw %%fs:(%%bx), %0\n\tmovw %%fs:2(%%bx), %1"
               : "=&r"(handler.offset), "=r"(handler.segment)
               : "r"(0), "b"(uint16_t(vector * 4))
               : "memory");
  return handler;
}

// int 21h AH=35h: vector AL as DOS gives it (ES:BX). The programs read the
// table themselves; this is for a test helper that checks them.
[[nodiscard, gnu::always_inline]] inline FarPointer AskDosForVector(
    uint8_t vector) {
  uint16_t es = 0;
  uint16_t bx = CallDos<kReadsAx>({uint16_t(0x3500 | vector), 0, 0, 0}, es, 0)
                    .registers.bx;
  return {bx, es};
}

// With interrupts off, so that no interrupt finds half a vector.
[[gnu::always_inline]] inline void SetVector(uint8_t vector,
                                             FarPointer handler) {
  asm volatile(
      "movw %w0, %%fs\n\tcli\n\tmovw %2, %%fs:(%%bx)\n\t"
      "movw %3, %%fs:2(%%bx)\n\tsti"
      :
      : "r"(0), "b"(uint16_t(vector * 4)), "r"(handler.offset),
        "r"(handler.segment)
      : "memory");
}

// ---- Memory blocks ---------------------------------------------------------

// int 21h AH=4Ah: resize the memory block at ES to BX paragraphs. On
// failure AX is the error (7 arena trashed, 8 too little memory, 9 bad
// block) and BX the most that is available.
[[nodiscard, gnu::always_inline]] inline DosResult ResizeMemory(
    uint16_t segment, uint16_t paragraphs) {
  return CallDos<kReadsBx>({0x4A00, paragraphs, 0, 0}, segment, 0);
}
// int 21h AH=48h: allocate BX paragraphs; AX is the block's segment. On
// failure AX is the error and BX the largest block available.
[[nodiscard, gnu::always_inline]] inline DosResult AllocateMemory(
    uint16_t paragraphs) {
  return CallDos<kReadsBx>({0x4800, paragraphs, 0, 0});
}
constexpr uint16_t kErrorArenaTrashed = 7;
constexpr uint16_t kErrorNotEnoughMemory = 8;

// A memory control block, in the paragraph before the memory it describes:
// 'M', or 'Z' for the last; the owner's PSP; the size in paragraphs. The
// next block follows the memory.
constexpr uint8_t kMiddleBlock = 'M';
constexpr uint8_t kLastBlock = 'Z';
constexpr uint16_t kBlockOwner = 1;
constexpr uint16_t kBlockSize = 3;
// More blocks than conventional memory can hold means a loop.
constexpr unsigned kMostBlocks = 0xA000;

// int 21h AH=52h: the list of lists at ES:BX; the word before it is the
// segment of the first memory control block.
[[nodiscard, gnu::always_inline]] inline uint16_t FirstMemoryBlock() {
  uint16_t es = 0;
  uint16_t bx = CallDos<kReadsAx>({0x5200, 0, 0, 0}, es, 0).registers.bx;
  return PeekWord(es, uint16_t(bx - 2));
}

// Calls visit(segment) for each memory control block from the first; true
// when the chain ends with a last block, false when a block is damaged or
// the chain never ends.
template <typename Visit>
[[nodiscard]] bool WalkMemoryChain(Visit visit) {
  uint16_t segment = FirstMemoryBlock();
  for (unsigned count = 0; count < kMostBlocks; ++count) {
    uint8_t kind = PeekByte(segment, 0);
    if (kind != kMiddleBlock && kind != kLastBlock) return false;
    visit(segment);
    if (kind == kLastBlock) return true;
    segment = uint16_t(segment + PeekWord(segment, kBlockSize) + 1);
  }
  return false;
}

}  // namespace dos
