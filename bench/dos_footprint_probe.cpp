// MCBPROBE.COM: run as COMSPEC by KESTROVA.COM, it lists the memory blocks
// that its parent holds while the command runs, and their total, and how
// deep the parent's stack has been so far, on standard output (inherited
// from the parent, so a redirection of the parent's output catches it).
//
// The parent's stack is the last STACK_SIZE bytes of its block, which it
// shrinks to its image around a command; the start-up code zeroed it, so
// the lowest byte that is not zero marks the deepest point.
#include "bench/probe_line.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"

extern "C" {
// Set by toolchain/dos/com.ld, with KESTROVA.COM's stack size.
extern const char __stack_bottom[];
extern const char __stack_top[];
}

namespace {

using probe::EndLine;
using probe::Put;
using probe::PutNumber;
using probe::ReportStackUse;

void ReportBlock(const char* kind, uint16_t segment, uint16_t paragraphs) {
  Put("footprint ");
  Put(kind);
  Put(" block at segment ");
  PutNumber(segment);
  Put(": ");
  PutNumber(uint32_t(paragraphs) * 16);
  Put(" bytes");
  EndLine();
}

void ReportStack(uint16_t parent) {
  uint16_t top =
      uint16_t(dos::PeekWord(uint16_t(parent - 1), dos::kBlockSize) * 16);
  uint16_t bottom = uint16_t(top - (__stack_top - __stack_bottom));
  ReportStackUse("footprint", probe::FirstNonZero(parent, bottom, top), bottom,
                 top);
}

}  // namespace

extern "C" void DosMain() {
  uint16_t parent = dos::PeekWord(dos::CodeSegment(), dos::kPspParent);
  uint16_t environment = dos::PeekWord(parent, dos::kPspEnvironment);
  uint32_t total = 0;
  (void)dos::WalkMemoryChain([&](uint16_t block) {
    if (dos::PeekWord(block, dos::kBlockOwner) != parent) return;
    uint16_t paragraphs = dos::PeekWord(block, dos::kBlockSize);
    uint16_t data = uint16_t(block + 1);
    ReportBlock(data == parent        ? "program"
                : data == environment ? "environment"
                                      : "other",
                data, paragraphs);
    total += uint32_t(paragraphs) * 16;
  });
  ReportStack(parent);
  Put("footprint total: ");
  PutNumber(total);
  Put(" bytes");
  EndLine();
  dos::Exit(0);
}
