// KCSTACKS.COM BOTTOM TOP: run straight after KCOMMAND.COM, it tells how
// deep KCOMMAND.COM's stack went, on standard output.
//
// DOS loads it into the block that KCOMMAND.COM has just given back, at
// the same segment (the same environment before it: its name is as long),
// and its own image, data and stack end far below KCOMMAND.COM's stack,
// BOTTOM to TOP (offsets in the segment, from kcommand_com.elf). That
// stack was zeroed by the start-up code, so the lowest byte that is not
// zero marks the deepest point.
#include "bench/probe_line.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"

extern "C" {
extern const char __bss_end[];  // toolchain/dos/com.ld: our own end
}

namespace {

using probe::EndLine;
using probe::Put;
using probe::ReportStackUse;

char tail[dos::kCommandTailRoom + 1];

// The next decimal number of the tail from `at`.
uint16_t ReadNumber(const char*& at) {
  while (*at == ' ') ++at;
  uint16_t value = 0;
  for (; *at >= '0' && *at <= '9'; ++at)
    value = uint16_t(value * 10 + (*at - '0'));
  return value;
}

}  // namespace

extern "C" void DosMain() {
  tail[dos::ReadCommandTail(tail)] = 0;
  const char* at = tail;
  uint16_t bottom = ReadNumber(at);
  uint16_t top = ReadNumber(at);
  if (bottom <= uint16_t(reinterpret_cast<uintptr_t>(__bss_end)) ||
      top <= bottom) {
    Put("kcstacks: the stack must lie above this program");
    EndLine();
  } else {
    ReportStackUse("kcommand", dos::CodeSegment(), bottom, top);
  }
  dos::Exit(0);
}
