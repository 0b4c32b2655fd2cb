// RUNCHILD: runs a program with exactly the command tail given, and can
// raise a critical error in it.
//
//   RUNCHILD PROGRAM "TAIL"         the tail is what stands between the
//                                   quotes, blanks at either end included
//                                   (DOSBox's shell drops the blanks
//                                   before a redirection, MS-DOS keeps
//                                   them)
//   RUNCHILD /E:xx PROGRAM "TAIL"   the same, and at the program's first
//                                   write to standard output (int 21h
//                                   AH=40h, BX=1) int 24h is raised for
//                                   it as DOS raises it for a write fault:
//                                   AH=xx (hexadecimal; bits 3, 4 and 5
//                                   allow Fail, Retry and Ignore), DI=0Ah
//
//   RUNCHILD /M:xxxx PROGRAM "TAIL"
//                                   the same, with memory taken first so
//                                   that about xxxx paragraphs
//                                   (hexadecimal) are left for the
//                                   program's environment and block
//
// The answer of the program's handler (AL) decides what the write does:
// Retry lets it through, Ignore returns it as done, Fail (and anything
// else) returns DOS error 53h. "ANSWER=nn" (two hexadecimal digits, or
// "--" when nothing was raised) is appended to CRITICAL.TXT in the
// current directory. The exit code is the program's, 255 when it could
// not start.
#include "common/ascii.h"
#include "tests/dos/helpers/child.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"

extern "C" {
// All `used` by the assembly, which link-time optimisation does not see.
[[gnu::used]] dos::FarPointer oldDosHandler;
[[gnu::used]] uint8_t injectArmed;
[[gnu::used]] uint8_t injectAllowed;
[[gnu::used]] uint8_t injectAnswer = 0xFF;
// A device header whose attribute word (offset 4) says block device.
[[gnu::used]] uint8_t blockDeviceHeader[18];
void DosHook();
}

// Runs with the child's DS and SS, so it reaches our data through CS.
asm(R"(
    .code16
    .globl DosHook
DosHook:
    cmpb $0, %cs:injectArmed
    je 1f
    cmpb $0x40, %ah
    jne 1f
    cmpw $1, %bx
    jne 1f
    movb $0, %cs:injectArmed
    pushaw
    pushw %ds
    pushw %es
    movb %cs:injectAllowed, %ah # AH bit 7 clear: a disk error, drive A:
    movb $0, %al
    movw $0x000A, %di           # write fault
    movw %cs, %bp               # BP:SI: the device header
    movw $blockDeviceHeader, %si
    int $0x24
    movb %al, %cs:injectAnswer
    popw %es
    popw %ds
    popaw
    cmpb $1, %cs:injectAnswer   # Retry: the write goes through
    je 1f
    cmpb $0, %cs:injectAnswer   # Ignore: as if written
    jne 2f
    movw %cx, %ax
    clc
    lretw $2
2:  movw $0x0053, %ax           # Fail: error 53h, "fail on int 24h"
    stc
    lretw $2
1:  ljmpw *%cs:oldDosHandler
    .code16gcc
)");

namespace {

constexpr uint8_t kDosVector = 0x21;

[[nodiscard]] uint8_t HexDigit(char digit) {
  char upper = char(common::ToUpper(uint8_t(digit)));
  return uint8_t(upper <= '9' ? upper - '0' : upper - 'A' + 10);
}

// The program's exit code, or 255 when it could not start.
[[nodiscard]] uint8_t Run(const char* program, const char* quoted) {
  while (*quoted == ' ') ++quoted;
  if (*quoted == '"') ++quoted;
  oldDosHandler = dos::GetVector(kDosVector);
  dos::SetVector(
      kDosVector,
      {dos::Near(reinterpret_cast<const void*>(&DosHook)), dos::CodeSegment()});
  uint8_t exitCode = helpers::RunProgram(program, quoted, '"');
  dos::SetVector(kDosVector, oldDosHandler);
  return exitCode;
}

// Takes all free memory but about `left` paragraphs, in one block after
// our own, which this helper keeps until it ends.
void LeaveFree(uint16_t left) {
  (void)dos::ResizeMemory(
      dos::CodeSegment(),
      uint16_t(reinterpret_cast<uintptr_t>(__image_paragraphs)));
  uint16_t largest = dos::AllocateMemory(0xFFFF).registers.bx;
  if (largest > left + 1)
    (void)dos::AllocateMemory(uint16_t(largest - left - 1));
}

void WriteAnswer() {
  char line[] = "ANSWER=--\r\n";
  if (injectAnswer != 0xFF) {
    line[7] = "0123456789ABCDEF"[injectAnswer >> 4];
    line[8] = "0123456789ABCDEF"[injectAnswer & 0xF];
  }
  dos::DosResult file = dos::OpenFileForWriting("CRITICAL.TXT");
  if (file.failed) file = dos::CreateFile("CRITICAL.TXT");
  if (file.failed) return;
  dos::SeekToEnd(file.registers.ax);
  (void)dos::Write(file.registers.ax, line, sizeof line - 1);
  dos::CloseFile(file.registers.ax);
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  char tail[dos::kCommandTailRoom + 1];
  tail[dos::ReadCommandTail(tail)] = 0;
  char program[128];
  unsigned position = helpers::CopyWord(tail, 0, program);
  if (program[0] == '/' && common::ToUpper(program[1]) == 'M') {
    uint16_t left = 0;
    for (unsigned i = 3; program[i] != 0; ++i) {
      left = uint16_t(left << 4 | HexDigit(program[i]));
    }
    LeaveFree(left);
    position = helpers::CopyWord(tail, position, program);
  }
  bool inject = program[0] == '/' && common::ToUpper(program[1]) == 'E';
  if (inject) {
    injectAllowed = uint8_t(HexDigit(program[3]) << 4 | HexDigit(program[4]));
    position = helpers::CopyWord(tail, position, program);
  }
  injectArmed = inject;
  uint8_t exitCode = Run(program, tail + position);
  if (inject) WriteAnswer();
  dos::Exit(exitCode);
}
