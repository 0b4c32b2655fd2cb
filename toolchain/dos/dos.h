// DOS (interrupt 21h): the version, BREAK checking, the console, handles
// and files, directory searches, running a program and the end.
//
//   int 21h AH=00h  end (DOS 1.x)
//   int 21h AH=19h  current drive
//   int 21h AH=1Ah  set the disk transfer area
//   int 21h AH=30h  DOS version
//   int 21h AX=3300h/3301h  get/set BREAK checking
//   int 21h AH=36h  free space of a drive
//   int 21h AH=3Ch  create a file
//   int 21h AX=3D01h  open a file for writing
//   int 21h AH=3Eh  close a handle
//   int 21h AH=3Fh  read from a handle
//   int 21h AH=40h  write to a handle
//   int 21h AX=4202h  move the file pointer to the end
//   int 21h AX=4400h  IOCTL: device information of a handle
//   int 21h AH=47h  current directory of a drive
//   int 21h AX=4B00h  load and execute a program (execute.cpp)
//   int 21h AH=4Ch  end with an exit code (DOS 2.0 and later)
//   int 21h AH=4Dh  exit code of the last child
//   int 21h AH=4Eh  find the first matching entry
//   int 21h AH=4Fh  find the next matching entry
#pragma once

#include <stdint.h>

#include "toolchain/dos/interrupts.h"

namespace dos {

// ---- Version and the end ---------------------------------------------------

struct Version {
  uint8_t major;
  uint8_t minor;
};

// int 21h AH=30h: DOS version (AL major, AH minor; AL=0 on DOS 1.x).
[[nodiscard, gnu::always_inline]] inline Version GetVersion() {
  uint16_t ax = CallDos<kReadsAx>({0x3000, 0, 0, 0}).registers.ax;
  return {uint8_t(ax), uint8_t(ax >> 8)};
}

// int 21h AH=4Ch: end with an exit code (DOS 2.0 and later).
[[noreturn, gnu::always_inline]] inline void Exit(uint8_t code) {
  (void)CallDos<kReadsAx>({uint16_t(0x4C00 | code), 0, 0, 0});
  __builtin_unreachable();
}

// int 21h AH=00h: end on DOS 1.x (CS must be the PSP, as in every .COM
// program).
[[noreturn, gnu::always_inline]] inline void ExitDos1() {
  (void)CallDos<kReadsAx>({0x0000, 0, 0, 0});
  __builtin_unreachable();
}

// ---- BREAK checking ---------------------------------------------------------

// int 21h AX=3300h: BREAK checking on (DL=1) or off (DL=0).
[[nodiscard, gnu::always_inline]] inline bool GetBreakChecking() {
  return uint8_t(CallDos<kReadsAx>({0x3300, 0, 0, 0}).registers.dx) != 0;
}

// int 21h AX=3301h: set BREAK checking to DL.
[[gnu::always_inline]] inline void SetBreakChecking(bool on) {
  CallDos<kReadsDx>({0x3301, 0, 0, uint16_t(on ? 1 : 0)});
}

// ---- The console and handles -----------------------------------------------

constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kStandardError = 2;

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
  return CallDos<kReadsBx>({0x4400, handle, 0, 0});
}

// Bits of the device information word.
constexpr uint16_t kDeviceIsConsoleInput = 0x0001;
constexpr uint16_t kDeviceIsConsoleOutput = 0x0002;
constexpr uint16_t kHandleIsDevice = 0x0080;

// Handle BX is the console device: a device, with `consoleBit` (console
// input or output) set.
[[nodiscard]] inline bool HandleIsConsole(uint16_t handle,
                                          uint16_t consoleBit) {
  DosResult result = GetDeviceInformation(handle);
  uint16_t information = result.registers.dx;
  return !result.failed && (information & kHandleIsDevice) != 0 &&
         (information & consoleBit) != 0;
}

// ---- Files -----------------------------------------------------------------

// int 21h AH=3Ch: create (or truncate) the file named at DS:DX; AX handle.
[[nodiscard, gnu::always_inline]] inline DosResult CreateFile(
    const char* name) {
  return CallDos<kReadsCx | kReadsDx>({0x3C00, 0, 0, Near(name)});
}

// int 21h AX=3D01h: open the file named at DS:DX for writing; AX handle.
[[nodiscard, gnu::always_inline]] inline DosResult OpenFileForWriting(
    const char* name) {
  return CallDos<kReadsDx>({0x3D01, 0, 0, Near(name)});
}

// int 21h AH=3Eh: close handle BX.
[[gnu::always_inline]] inline void CloseFile(uint16_t handle) {
  CallDos<kReadsBx>({0x3E00, handle, 0, 0});
}

// int 21h AX=4202h: move the file pointer of BX to the end (CX:DX = 0).
[[gnu::always_inline]] inline void SeekToEnd(uint16_t handle) {
  CallDos({0x4202, handle, 0, 0});
}

// ---- Drives and directory searches -----------------------------------------

// int 21h AH=19h: the current drive, 0 for A:.
[[nodiscard, gnu::always_inline]] inline uint8_t CurrentDrive() {
  return uint8_t(CallDos<kReadsAx>({0x1900, 0, 0, 0}).registers.ax);
}

// int 21h AH=36h: for drive DL (1 for A:), AX sectors per cluster (FFFFh:
// no such drive), BX free clusters, CX bytes per sector.
[[nodiscard, gnu::always_inline]] inline Registers FreeSpace(uint8_t drive) {
  return CallDos<kReadsDx>({0x3600, 0, 0, drive}).registers;
}

// int 21h AH=47h: the current directory of drive DL (1 for A:) into DS:SI,
// without drive and leading backslash, NUL-terminated, at most 64 bytes.
[[nodiscard, gnu::always_inline]] inline bool GetCurrentDirectory(uint8_t drive,
                                                                  char* path) {
  uint16_t es = 0;
  return !CallDos<kReadsDx | kReadsSi>({0x4700, 0, 0, drive}, es, Near(path))
              .failed;
}

// What FindFirst and FindNext leave in the disk transfer area.
struct [[gnu::packed]] FindData {
  uint8_t reserved[21];  // DOS's own state between the calls
  uint8_t attributes;
  uint16_t time;  // hours << 11 | minutes << 5 | seconds / 2
  uint16_t date;  // (year - 1980) << 9 | month << 5 | day
  uint32_t size;
  char name[13];  // "NAME.EXT", NUL-terminated
};
static_assert(sizeof(FindData) == 43);

// int 21h AH=1Ah: the disk transfer area becomes DS:DX.
[[gnu::always_inline]] inline void SetTransferArea(FindData* area) {
  CallDos<kReadsDx>({0x1A00, 0, 0, Near(area)});
}

// int 21h AH=4Eh: the first entry matching the pattern at DS:DX with
// attributes CX, into the disk transfer area; AX the error on failure.
[[nodiscard, gnu::always_inline]] inline DosResult FindFirst(
    const char* pattern, uint16_t attributes) {
  return CallDos<kReadsCx | kReadsDx>({0x4E00, 0, attributes, Near(pattern)});
}

// int 21h AH=4Fh: the next entry of the search in the transfer area.
[[nodiscard, gnu::always_inline]] inline DosResult FindNext() {
  return CallDos<kReadsAx>({0x4F00, 0, 0, 0});
}

// DOS error codes.
constexpr uint16_t kErrorFileNotFound = 2;
constexpr uint16_t kErrorPathNotFound = 3;
constexpr uint16_t kErrorAccessDenied = 5;
constexpr uint16_t kErrorNoMoreFiles = 18;

// ---- Running a program -----------------------------------------------------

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
// (execute.cpp); 0, or the DOS error code. Its arguments are on the stack
// whatever the build's register convention.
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

// int 21h AH=4Dh: the exit code of the child that ended last (AL).
[[nodiscard, gnu::always_inline]] inline uint8_t ChildExitCode() {
  return uint8_t(CallDos<kReadsAx>({0x4D00, 0, 0, 0}).registers.ax);
}

}  // namespace dos
