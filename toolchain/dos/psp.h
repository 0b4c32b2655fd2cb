// The program segment prefix: in a .COM program, offset 0 of our own
// segment.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "common/ascii.h"
#include "common/interpreter_contract.h"
#include "toolchain/dos/interrupts.h"
#include "toolchain/dos/memory.h"

namespace dos {

constexpr uint16_t kPspParent = 0x16;       // the parent's PSP
constexpr uint16_t kPspEnvironment = 0x2C;  // segment of the environment
constexpr uint16_t kPspFirstFcb = 0x5C;
constexpr uint16_t kPspSecondFcb = 0x6C;
constexpr uint16_t kPspCommandTail = 0x81;

// The tail runs from 81h up to a carriage return, within the 127 bytes
// before the PSP's end; a parent may fill them all and leave out the
// carriage return.
constexpr size_t kCommandTailRoom = 0x100 - kPspCommandTail;
static_assert(kCommandTailRoom == common::kCommandTailCapacity);

// The length of the command tail, up to its carriage return.
inline size_t CommandTailLength() {
  uint16_t segment = CodeSegment();
  size_t length = 0;
  while (length < kCommandTailRoom &&
         PeekByte(segment, uint16_t(kPspCommandTail + length)) !=
             common::kCarriageReturn) {
    ++length;
  }
  return length;
}

// Copies the command tail up to its carriage return into `bytes` (room for
// kCommandTailRoom); its length.
inline size_t ReadCommandTail(char* bytes) {
  size_t length = CommandTailLength();
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = char(PeekByte(CodeSegment(), uint16_t(kPspCommandTail + i)));
  }
  return length;
}

extern "C" char __psp[];  // toolchain/dos/com.ld: offset 0

// The command tail where DOS put it, in the PSP, which a .COM program's
// data segment also holds (CommandTailLength bytes): for a program that
// leaves the PSP's default transfer area at 80h unused as long as it runs.
inline char* CommandTailInPlace() { return __psp + kPspCommandTail; }

}  // namespace dos
