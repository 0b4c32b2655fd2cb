// SCREEN: copies the text screen to a file.
//
//   SCREEN FILE                 the screen as it is now
//   SCREEN FILE PROGRAM [TAIL]  runs PROGRAM and copies the screen at its
//                               first keyboard call (int 16h AH=00h, 01h,
//                               10h or 11h), then types Enter for it
//   SCREEN /B FILE PROGRAM [TAIL]  the same, but Ctrl-Break is pressed
//                               before the Enter, as the BIOS does it: the
//                               buffer emptied, int 1Bh, then 0000h stored
//
// The second form sees a screen that waits for a key, such as the title
// screen, before the key is taken. Its exit code is the program's.
//
// The file: "KSCR", mode, columns, rows, active page, cursor row and column
// (from 0), then rows x columns cells of character and attribute.
#include "common/ascii.h"
#include "tests/dos/helpers/child.h"
#include "toolchain/dos/dos.h"
#include "toolchain/dos/keyboard.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"
#include "toolchain/dos/start.h"
#include "toolchain/dos/video.h"

extern "C" {
// Filled by TakeSnapshot: the BIOS data area and 16 KiB of video memory
// from the start of the active page, enough for 80 x 50 cells. All of
// these are `used` by the assembly, which link-time optimisation does not
// see.
[[gnu::used]] uint8_t snapshotBios[256];
[[gnu::used]] uint8_t snapshotCells[16384];
[[gnu::used]] dos::FarPointer oldKeyboardHandler;
[[gnu::used]] uint8_t hookArmed;
[[gnu::used]] uint8_t pressBreak;
void KeyboardHook();
void TakeSnapshot();
}

// Both routines run with any DS and SS (the hook inside the child), so they
// are plain 16-bit code that reaches our data through CS.
asm(R"(
    .code16
    .globl TakeSnapshot
TakeSnapshot:
    pushal
    pushw %ds
    pushw %es
    cld
    movw %cs, %ax
    movw %ax, %es
    movw $0x40, %ax
    movw %ax, %ds
    xorw %si, %si
    movw $snapshotBios, %di
    movw $128, %cx
    rep movsw
    movw $0xB800, %ax
    cmpb $7, 0x49              # mode 7: monochrome video memory
    jne 1f
    movw $0xB000, %ax
1:  movw 0x4E, %si             # start of the active page
    movw %ax, %ds
    movw $snapshotCells, %di
    movw $8192, %cx
    rep movsw
    popw %es
    popw %ds
    popal
    retw

    .globl KeyboardHook
KeyboardHook:
    cmpb $0, %cs:hookArmed
    je 3f
    cmpb $0x00, %ah
    je 2f
    cmpb $0x01, %ah
    je 2f
    cmpb $0x10, %ah
    je 2f
    cmpb $0x11, %ah
    jne 3f
2:  movb $0, %cs:hookArmed
    callw TakeSnapshot
    pushal
    cmpb $0, %cs:pressBreak
    je 4f
    pushw %ds
    movw $0x40, %ax
    movw %ax, %ds
    movw 0x1A, %ax             # the buffer emptied: its tail set to
    movw %ax, 0x1C             # its head
    popw %ds
    int $0x1B                  # what the BIOS calls on Ctrl-Break
    movw $0x0500, %ax          # int 16h AH=05h: store 0000h
    xorw %cx, %cx
    pushfw
    lcallw *%cs:oldKeyboardHandler
4:  movw $0x0500, %ax          # int 16h AH=05h: store Enter
    movw $0x1C0D, %cx
    pushfw
    lcallw *%cs:oldKeyboardHandler
    popal
3:  ljmpw *%cs:oldKeyboardHandler
    .code16gcc
)");

namespace {

// The program's exit code, or 255 when it could not start.
[[nodiscard]] uint8_t RunWithHook(const char* program, const char* rest) {
  oldKeyboardHandler = dos::GetVector(0x16);
  hookArmed = 1;
  dos::SetVector(0x16, {dos::Near(reinterpret_cast<const void*>(&KeyboardHook)),
                        dos::CodeSegment()});
  uint8_t exitCode = helpers::RunProgram(program, rest);
  dos::SetVector(0x16, oldKeyboardHandler);
  return exitCode;
}

void WriteSnapshot(const char* name) {
  uint8_t header[10] = {'K', 'S', 'C', 'R'};
  header[4] = snapshotBios[dos::kBiosVideoMode];
  header[5] = snapshotBios[dos::kBiosColumns];
  header[6] = uint8_t(
      dos::HasEgaOrVga() ? snapshotBios[dos::kBiosRowsLessOne] + 1 : 25);
  uint8_t page = snapshotBios[dos::kBiosActivePage];
  header[7] = page;
  header[8] = snapshotBios[dos::kBiosCursors + 2 * page + 1];
  header[9] = snapshotBios[dos::kBiosCursors + 2 * page];
  uint16_t cellBytes = uint16_t(header[5] * header[6] * 2);
  if (cellBytes > sizeof snapshotCells) cellBytes = sizeof snapshotCells;
  dos::DosResult file = dos::CreateFile(name);
  if (file.failed) dos::Exit(254);
  (void)dos::Write(file.registers.ax, header, sizeof header);
  (void)dos::Write(file.registers.ax, snapshotCells, cellBytes);
  dos::CloseFile(file.registers.ax);
}

}  // namespace

extern "C" [[noreturn]] void DosMain() {
  char tail[dos::kCommandTailRoom + 1];
  tail[dos::ReadCommandTail(tail)] = 0;
  char name[128];
  char program[128];
  unsigned position = helpers::CopyWord(tail, 0, name);
  if (name[0] == '/' && common::ToUpper(name[1]) == 'B' && name[2] == 0) {
    pressBreak = 1;
    position = helpers::CopyWord(tail, position, name);
  }
  position = helpers::CopyWord(tail, position, program);
  uint8_t exitCode = 0;
  if (program[0] != 0) exitCode = RunWithHook(program, tail + position);
  // A program that never asked for a key is shown as it ended, and the
  // exit code says so.
  if (hookArmed || program[0] == 0) {
    asm volatile("callw TakeSnapshot" ::: "memory");
    if (program[0] != 0) exitCode = 253;
  }
  WriteSnapshot(name);
  dos::Exit(exitCode);
}
