// One small function per BIOS or DOS call of the 16-bit programs.
//
// Every interrupt and function used under platform/dos/ (and by the DOS
// helpers built with the same toolchain):
//
//   int 10h AH=00h  set video mode
//   int 10h AH=01h  set cursor shape
//   int 10h AH=02h  set cursor position
//   int 10h AH=03h  get cursor position and shape
//   int 10h AH=05h  select active display page
//   int 10h AH=06h  scroll window up
//   int 10h AH=0Bh  set border colour (BH=0)
//   int 10h AH=0Fh  get video mode, columns, active page
//   int 10h AH=12h  BL=10h: EGA/VGA information (BL unchanged: none)
//   int 16h AH=00h/10h  read keystroke (plain/enhanced)
//   int 16h AH=01h/11h  test for keystroke (plain/enhanced)
//   int 20h         end (DOS 1.x)
//   int 21h AH=02h  console output of one character
//   int 21h AH=25h  set interrupt vector
//   int 21h AH=30h  DOS version
//   int 21h AX=3300h/3301h  get/set BREAK checking
//   int 21h AH=35h  get interrupt vector
//   int 21h AH=3Fh  read from a handle
//   int 21h AH=40h  write to a handle
//   int 21h AX=4400h  IOCTL: device information of a handle
//   int 21h AH=4Ah  resize memory block
//   int 21h AX=4B00h  load and execute a program (platform/dos/exec.cpp)
//   int 21h AH=4Ch  end with an exit code (DOS 2.0 and later)
//   int 21h AH=52h  list of lists (first memory control block)
//   int 1Bh, 23h, 24h  own handlers (platform/dos/handlers.cpp)
//
// The code is built with gcc -m16: it runs in real mode with CS=DS=ES=SS,
// and gcc assumes ES=DS, so any call that returns a segment in ES saves ES
// around the interrupt. Far memory is reached through FS, which gcc never
// uses. Some BIOSes destroy BP and DS in int 10h, so those are saved there.
// Every function here is always inlined: each is a few instructions, fewer
// than a call with its register set-up.
#pragma once

#include <stdint.h>

namespace dos {

// ---- Far memory (through FS) -----------------------------------------------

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

// Our own segment (CS=DS=ES=SS in a .COM program).
[[nodiscard, gnu::always_inline]] inline uint16_t CodeSegment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// The BIOS data area.
constexpr uint16_t kBiosDataSegment = 0x0040;

// ---- Video BIOS (interrupt 10h) --------------------------------------------

// The general registers of a BIOS or DOS call, in and out.
struct Registers {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
};

// int 10h with AX, BX, CX, DX in and out.
[[gnu::always_inline]] inline Registers CallVideo(Registers registers) {
  asm volatile("push %%bp\n\tpushw %%ds\n\tint $0x10\n\tpopw %%ds\n\tpop %%bp"
               : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                 "+d"(registers.dx)
               :
               : "cc", "memory");
  return registers;
}

struct VideoMode {
  uint8_t mode;
  uint8_t columns;
  uint8_t page;
};

// int 10h AH=0Fh: get video mode (AL), columns (AH), active page (BH).
[[nodiscard, gnu::always_inline]] inline VideoMode GetVideoMode() {
  Registers out = CallVideo({0x0F00, 0, 0, 0});
  return {uint8_t(out.ax), uint8_t(out.ax >> 8), uint8_t(out.bx >> 8)};
}

// int 10h AH=00h: set video mode AL.
[[gnu::always_inline]] inline void SetVideoMode(uint8_t mode) {
  CallVideo({mode, 0, 0, 0});
}

// int 10h AH=01h: set cursor shape (CH start line, CL end line).
[[gnu::always_inline]] inline void SetCursorShape(uint16_t shape) {
  CallVideo({0x0100, 0, shape, 0});
}

// int 10h AH=02h: set cursor position (DH row, DL column) on page BH.
[[gnu::always_inline]] inline void SetCursorPosition(uint8_t page,
                                                     uint16_t rowColumn) {
  CallVideo({0x0200, uint16_t(page << 8), 0, rowColumn});
}

struct Cursor {
  uint16_t shape;      // CH start line, CL end line
  uint16_t rowColumn;  // DH row, DL column
};

// int 10h AH=03h: get cursor position (DX) and shape (CX) of page BH.
[[nodiscard, gnu::always_inline]] inline Cursor GetCursor(uint8_t page) {
  Registers out = CallVideo({0x0300, uint16_t(page << 8), 0, 0});
  return {out.cx, out.dx};
}

// int 10h AH=05h: select the active display page AL.
[[gnu::always_inline]] inline void SetActivePage(uint8_t page) {
  CallVideo({uint16_t(0x0500 | page), 0, 0, 0});
}

// int 10h AH=06h: scroll the window CH,CL..DH,DL up AL lines (0 blanks it),
// filling with attribute BH.
[[gnu::always_inline]] inline void ScrollUp(uint8_t lines, uint8_t attribute,
                                            uint16_t topLeft,
                                            uint16_t bottomRight) {
  CallVideo({uint16_t(0x0600 | lines), uint16_t(attribute << 8), topLeft,
             bottomRight});
}

// int 10h AH=0Bh BH=0: set the border (overscan) colour BL.
[[gnu::always_inline]] inline void SetBorderColor(uint8_t color) {
  CallVideo({0x0B00, color, 0, 0});
}

// int 10h AH=12h BL=10h: an EGA or VGA answers by changing BL.
[[nodiscard, gnu::always_inline]] inline bool HasEgaOrVga() {
  return uint8_t(CallVideo({0x1200, 0xFF10, 0, 0}).bx) != 0x10;
}

// The rows on the screen: an EGA or VGA keeps them less one at 0040:0084;
// older adapters have 25 and keep nothing there.
[[nodiscard]] inline uint8_t ScreenRows() {
  if (!HasEgaOrVga()) return 25;
  return uint8_t(PeekByte(kBiosDataSegment, 0x84) + 1);
}

// ---- Keyboard BIOS (interrupt 16h) -----------------------------------------

// Bit 4 of 0040:0096: an enhanced (101/102-key) keyboard is present.
[[nodiscard, gnu::always_inline]] inline bool HasEnhancedKeyboard() {
  return (PeekByte(kBiosDataSegment, 0x96) & 0x10) != 0;
}

// int 16h AH=00h (plain) or AH=10h (enhanced): wait for and take a key.
[[nodiscard, gnu::always_inline]] inline uint16_t ReadKey(bool enhanced) {
  uint16_t ax = enhanced ? 0x1000 : 0x0000;
  asm volatile("int $0x16" : "+a"(ax) : : "cc", "memory");
  return ax;
}

// int 16h AH=01h (plain) or AH=11h (enhanced): look at the next key without
// taking it; ZF set means the buffer is empty.
[[nodiscard, gnu::always_inline]] inline bool PeekKey(bool enhanced,
                                                      uint16_t& key) {
  uint16_t ax = enhanced ? 0x1100 : 0x0100;
  bool empty;
  asm volatile("int $0x16" : "+a"(ax), "=@ccz"(empty) : : "memory");
  key = ax;
  return !empty;
}

// ---- DOS (interrupt 21h, and 20h) ------------------------------------------

// The result of a call that sets the carry flag on error (then AX holds the
// DOS error code).
struct DosResult {
  Registers registers;
  bool failed;
};

// int 21h with AX, BX, CX, DX in and out, and the carry flag.
[[gnu::always_inline]] inline DosResult CallDos(Registers registers) {
  bool failed;
  asm volatile("int $0x21"
               : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx),
                 "+d"(registers.dx), "=@ccc"(failed)
               :
               : "memory");
  return {registers, failed};
}

// The 16-bit offset of something in our own segment, for DS:DX arguments.
[[nodiscard, gnu::always_inline]] inline uint16_t Near(const void* address) {
  return uint16_t(reinterpret_cast<uintptr_t>(address));
}

// int 21h AH=30h: DOS version (AL major, AH minor; AL=0 on DOS 1.x).
[[nodiscard, gnu::always_inline]] inline uint16_t GetVersion() {
  return CallDos({0x3000, 0, 0, 0}).registers.ax;
}

// int 21h AH=02h: write character DL to standard output (follows
// redirection; a Ctrl-C typed meanwhile calls int 23h if BREAK is on).
[[gnu::always_inline]] inline void WriteCharacter(uint8_t character) {
  CallDos({0x0200, 0, 0, character});
}

// int 21h AX=3300h: BREAK checking on (DL=1) or off (DL=0).
[[nodiscard, gnu::always_inline]] inline bool GetBreakChecking() {
  return uint8_t(CallDos({0x3300, 0, 0, 0}).registers.dx) != 0;
}

// int 21h AX=3301h: set BREAK checking to DL.
[[gnu::always_inline]] inline void SetBreakChecking(bool on) {
  CallDos({0x3301, 0, 0, uint16_t(on ? 1 : 0)});
}

struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};
static_assert(sizeof(FarPointer) == 4);

// The EXEC parameter block.
struct ExecParameters {
  uint16_t environment;  // 0: a copy of ours
  FarPointer commandTail;
  FarPointer firstFcb;
  FarPointer secondFcb;
};
static_assert(sizeof(ExecParameters) == 14);

}  // namespace dos

extern "C" {
// EXEC of the ASCIIZ program at DS:path with the parameter block at ES:block
// (platform/dos/exec_call.cpp); 0, or the DOS error code. Its arguments are
// on the stack whatever the build's register convention.
__attribute__((regparm(0))) uint16_t kestrova_exec(uint32_t path,
                                                   uint32_t block);
}

namespace dos {

// int 21h AX=4B00h: runs `program` and waits for its end; 0, or the DOS
// error code.
[[nodiscard]] inline uint16_t Execute(const char* program,
                                      const ExecParameters& parameters) {
  return kestrova_exec(Near(program), Near(&parameters));
}

// int 21h AH=35h: interrupt vector AL, returned in ES:BX.
[[nodiscard, gnu::always_inline]] inline FarPointer GetVector(uint8_t vector) {
  uint16_t ax = uint16_t(0x3500 | vector), bx, es;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %2\n\tpopw %%es"
               : "+a"(ax), "=b"(bx), "=r"(es)
               :
               : "cc", "memory");
  return {bx, es};
}

// int 21h AH=25h: set interrupt vector AL to DS:DX. DS is saved around it,
// since the handler may live in another segment.
[[gnu::always_inline]] inline void SetVector(uint8_t vector,
                                             FarPointer handler) {
  uint16_t ax = uint16_t(0x2500 | vector);
  asm volatile("pushw %%ds\n\tmovw %1, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(ax)
               : "r"(handler.segment), "d"(handler.offset)
               : "cc", "memory");
}

// int 21h AH=3Fh: read up to CX bytes from handle BX into DS:DX; AX read.
[[nodiscard, gnu::always_inline]] inline DosResult Read(uint16_t handle,
                                                        void* buffer,
                                                        uint16_t count) {
  return CallDos({0x3F00, handle, count, Near(buffer)});
}

// int 21h AH=40h: write CX bytes from DS:DX to handle BX; AX written.
[[nodiscard, gnu::always_inline]] inline DosResult Write(uint16_t handle,
                                                         const void* bytes,
                                                         uint16_t count) {
  return CallDos({0x4000, handle, count, Near(bytes)});
}

// int 21h AX=4400h: device information word (DX) of handle BX.
[[nodiscard, gnu::always_inline]] inline DosResult GetDeviceInformation(
    uint16_t handle) {
  return CallDos({0x4400, handle, 0, 0});
}

// Bits of the device information word.
constexpr uint16_t kDeviceIsConsoleInput = 0x0001;
constexpr uint16_t kDeviceIsConsoleOutput = 0x0002;
constexpr uint16_t kHandleIsDevice = 0x0080;

// int 21h AH=4Ah: resize the memory block at ES to BX paragraphs. On
// failure AX is the error (7 arena trashed, 8 too little memory, 9 bad
// block) and BX the most that is available.
[[nodiscard, gnu::always_inline]] inline DosResult ResizeMemory(
    uint16_t segment, uint16_t paragraphs) {
  Registers registers{0x4A00, paragraphs, 0, 0};
  bool failed;
  asm volatile("pushw %%es\n\tmovw %3, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(registers.ax), "+b"(registers.bx), "=@ccc"(failed)
               : "r"(segment)
               : "memory");
  return {registers, failed};
}
constexpr uint16_t kErrorArenaTrashed = 7;
constexpr uint16_t kErrorNotEnoughMemory = 8;

// int 21h AH=52h: the list of lists at ES:BX; the word before it is the
// segment of the first memory control block.
[[nodiscard, gnu::always_inline]] inline uint16_t FirstMemoryBlock() {
  uint16_t ax = 0x5200, bx, es;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %2\n\tpopw %%es"
               : "+a"(ax), "=b"(bx), "=r"(es)
               :
               : "cc", "memory");
  return PeekWord(es, uint16_t(bx - 2));
}

// int 21h AH=4Ch: end with an exit code (DOS 2.0 and later).
[[noreturn]] inline void Exit(uint8_t code) {
  asm volatile("int $0x21" : : "a"(uint16_t(0x4C00 | code)) : "memory");
  __builtin_unreachable();
}

// int 20h: end on DOS 1.x (CS must be the PSP, as in every .COM program).
[[noreturn]] inline void ExitDos1() {
  asm volatile("int $0x20" : : : "memory");
  __builtin_unreachable();
}

// ---- The program segment prefix --------------------------------------------

// In a .COM program the PSP is at offset 0 of our own segment.
constexpr uint16_t kPspTopOfMemory = 0x02;  // first segment beyond us
constexpr uint16_t kPspEnvironment = 0x2C;  // segment of the environment
constexpr uint16_t kPspFirstFcb = 0x5C;
constexpr uint16_t kPspSecondFcb = 0x6C;
constexpr uint16_t kPspCommandTail = 0x81;

}  // namespace dos
