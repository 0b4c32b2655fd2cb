// KCSTACKS.COM FROM CODE_END TOP < PARSER.BIN: run straight after
// KCOMMAND.COM, it tells how deep KCOMMAND.COM's stack went, on standard
// output.
//
// DOS loads it into the block that KCOMMAND.COM has just given back, at
// the same segment (the same environment before it: its name is as long),
// and its own image, data and stack end far below KCOMMAND.COM's stack,
// FROM to TOP (offsets in the segment, from kcommand_com.elf). The stack's
// far end holds the parser's code up to CODE_END, whose bytes from FROM
// on come on standard input; the rest was zeroed by the start-up code. The
// lowest byte that is no longer what it was marks the deepest point.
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

// The lowest offset from `from` to `top` in `segment` that differs from
// what was there at start: the code on standard input up to `codeEnd`,
// zeros after it; `top` when none does.
uint16_t DeepestChange(uint16_t segment, uint16_t from, uint16_t codeEnd,
                       uint16_t top) {
  uint16_t at = from;
  while (at < codeEnd) {
    uint8_t block[128];
    const dos::DosResult read = dos::Read(dos::kStandardInput, block,
                                          uint16_t(sizeof(block)));
    if (read.failed || read.registers.ax == 0) return at;  // input cut short
    for (uint16_t i = 0; i < read.registers.ax && at < codeEnd; ++i, ++at) {
      if (dos::PeekByte(segment, at) != block[i]) return at;
    }
  }
  return probe::FirstNonZero(segment, at, top);
}

}  // namespace

extern "C" void DosMain() {
  tail[dos::ReadCommandTail(tail)] = 0;
  const char* at = tail;
  const uint16_t from = ReadNumber(at);
  const uint16_t codeEnd = ReadNumber(at);
  const uint16_t top = ReadNumber(at);
  if (from <= uint16_t(reinterpret_cast<uintptr_t>(__bss_end)) ||
      codeEnd < from || top <= codeEnd) {
    Put("kcstacks: the stack must lie above this program");
    EndLine();
  } else {
    ReportStackUse("kcommand",
                   DeepestChange(dos::CodeSegment(), from, codeEnd, top), from,
                   top);
  }
  dos::Exit(0);
}
