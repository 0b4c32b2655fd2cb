// DOSSTATE: appends one line to STATE.TXT in the current directory with the
// BREAK setting and the 1Bh, 23h and 24h vectors, then the command tail.
// Run before and after a program, and as COMSPEC (then the tail is the
// command line the program handed over), it shows what the program left
// and what a child sees. "DOSSTATE ON" or "DOSSTATE OFF" sets BREAK instead.
// The vectors come from DOS (int 21h AH=35h), not from the programs' own
// reading of the table, so that a fault there cannot hide itself.
#include "common/ascii.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"

namespace {

constexpr uint8_t kVectors[] = {0x1B, 0x23, 0x24};

// Four upper-case hexadecimal digits.
void AppendHex(char*& out, uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    *out++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
  }
}

void AppendString(char*& out, const char* text) {
  while (*text != 0) *out++ = *text++;
}

[[nodiscard]] bool TailIs(const char* tail, const char* word) {
  unsigned i = 0;
  while (tail[i] == ' ') ++i;
  unsigned j = 0;
  for (; word[j] != 0; ++i, ++j) {
    if (common::ToUpper(tail[i]) != word[j]) return false;
  }
  return tail[i] == 0 || tail[i] == ' ';
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  char tail[dos::kCommandTailRoom + 1];
  tail[dos::ReadCommandTail(tail)] = 0;
  if (TailIs(tail, "ON") || TailIs(tail, "OFF")) {
    dos::SetBreakChecking(TailIs(tail, "ON"));
    dos::Exit(0);
  }
  char line[256];
  char* out = line;
  AppendString(out, dos::GetBreakChecking() ? "BREAK=ON " : "BREAK=OFF");
  for (uint8_t vector : kVectors) {
    dos::FarPointer handler = dos::AskDosForVector(vector);
    AppendString(out, " ");
    AppendHex(out, vector);
    AppendString(out, "=");
    AppendHex(out, handler.segment);
    AppendString(out, ":");
    AppendHex(out, handler.offset);
  }
  AppendString(out, " |");
  AppendString(out, tail);
  AppendString(out, "\r\n");

  dos::DosResult file = dos::OpenFileForWriting("STATE.TXT");
  if (file.failed) file = dos::CreateFile("STATE.TXT");
  if (file.failed) dos::Exit(2);
  dos::SeekToEnd(file.registers.ax);
  (void)dos::Write(file.registers.ax, line, uint16_t(out - line));
  dos::CloseFile(file.registers.ax);
  dos::Exit(0);
}
