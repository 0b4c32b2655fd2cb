// Running a program through EXEC (int 21h AX=4B00h), with the memory that
// the run does not need given back for it and taken again afterwards.
#include "common/ascii.h"
#include "platform/dos/memory.h"
#include "platform/platform.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"

extern "C" {
// Paragraphs from the PSP to the end of the stack, what a child leaves us
// (toolchain/dos/com.ld).
extern const char __kept_paragraphs[];
}

namespace platform {

namespace {

// An unopened FCB with a blank name, for both of the child's FCBs.
constexpr uint8_t kBlankFcb[16] = {0,   ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                   ' ', ' ', ' ', ' ', 0,   0,   0,   0};

// The child's tail: a length byte, the tail, a carriage return.
struct CommandTail {
  uint8_t length;
  uint8_t bytes[dos::kCommandTailRoom + 1];
};
static_assert(sizeof(CommandTail) == 129);

uint16_t KeptParagraphs() { return dos::Near(__kept_paragraphs); }

// The size of our block now, from its memory control block.
uint16_t BlockParagraphs() {
  return dos::PeekWord(uint16_t(dos::CodeSegment() - 1), dos::kBlockSize);
}

// Resizes our block; false only when the memory chain is found damaged,
// by our walk before or by DOS.
bool ResizeBlock(uint16_t paragraphs) {
  if (!dos::WalkMemoryChain([](uint16_t) {})) return false;
  for (bool retry = false;; retry = true) {
    dos::DosResult result = dos::ResizeMemory(dos::CodeSegment(), paragraphs);
    if (!result.failed || retry) return true;
    if (result.registers.ax == dos::kErrorArenaTrashed) return false;
    if (result.registers.ax != dos::kErrorNotEnoughMemory) return true;
    // Something the child left took memory behind us: take what there is.
    paragraphs = result.registers.bx;
  }
}

dos::FarPointer Here(const void* address) {
  return {dos::Near(address), dos::CodeSegment()};
}

// The child's tail, the run switch and then as much of the command line as
// it holds, is made before the block shrinks: the caller's copy may lie in
// memory that the run gives back.
void MakeTail(CommandTail& childTail, const uint8_t* commandLine,
              size_t length) {
  size_t at = 0;
  for (; at < common::kRunSwitchLength; ++at) {
    childTail.bytes[at] = uint8_t(common::kRunSwitch[at]);
  }
  for (size_t i = 0; i < length && at < dos::kCommandTailRoom; ++i) {
    childTail.bytes[at++] = commandLine[i];
  }
  childTail.length = uint8_t(at);
  childTail.bytes[at] = common::kCarriageReturn;
}

ProgramResult Execute(const char* program, const CommandTail& childTail) {
  dos::ExecParameters parameters{0, Here(&childTail), Here(kBlankFcb),
                                 Here(kBlankFcb)};
  uint16_t error = dos::Execute(program, parameters);
  if (error == 0) return ProgramResult::kEnded;
  if (error == dos::kErrorNotEnoughMemory) return ProgramResult::kOutOfMemory;
  return ProgramResult::kCannotStart;
}

}  // namespace

ProgramResult RunProgram(const char* program, const uint8_t* commandLine,
                         size_t length) {
  if (!HeapIsIntact()) return ProgramResult::kHeapDamaged;
  CommandTail childTail;
  MakeTail(childTail, commandLine, length);
  uint16_t paragraphsHeld = BlockParagraphs();
  if (!ResizeBlock(KeptParagraphs())) return ProgramResult::kArenaDamaged;
  ProgramResult result = Execute(program, childTail);
  if (!ResizeBlock(paragraphsHeld)) return ProgramResult::kArenaDamaged;
  if (!HeapIsIntact()) return ProgramResult::kHeapDamaged;
  return result;
}

}  // namespace platform
