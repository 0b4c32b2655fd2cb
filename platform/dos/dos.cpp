// DOS services of a real machine (interrupt 21h): the version, the program
// segment prefix and the environment, BREAK checking, our own Ctrl-Break
// (int 1Bh), Ctrl-C (int 23h) and critical-error (int 24h) handlers,
// standard input and output, and the end.
//
// The handlers are 16-bit stubs that reach only their own data, through
// CS: DS may be anything when they run.
#include "toolchain/dos/dos.h"

#include "platform/dos/bios.h"
#include "platform/platform.h"
#include "toolchain/dos/memory.h"
#include "toolchain/dos/psp.h"

// The critical-error record; the int 24h stub writes it (`used`: link-time
// optimisation does not see the assembly).
extern "C" {
[[gnu::used]] volatile uint8_t kestrova_critical_failed;
[[gnu::used]] volatile uint8_t kestrova_critical_code;
[[gnu::used]] volatile uint8_t kestrova_critical_character_device;
// Set on DOS 3.10 and later, which marks in AH the answers it allows;
// older DOS knows no Fail and takes Ignore.
[[gnu::used]] volatile uint8_t kestrova_critical_answers_marked;
void kestrova_break_handler();
void kestrova_critical_error_handler();
}

asm(R"(
    .text
    .code16
    .globl kestrova_break_handler
kestrova_break_handler:         # int 1Bh and int 23h: nothing, so no break
    iret

    .globl kestrova_critical_error_handler
kestrova_critical_error_handler:
    # int 24h: AH bit 7 = not a disk error, DI low byte = error code,
    # BP:SI = device header, whose attribute word (offset 4) has bit 15
    # set for a character device.
    pushw %ds
    pushw %bx
    movb $1, %cs:kestrova_critical_failed
    movw %di, %bx
    movb %bl, %cs:kestrova_critical_code
    movb $0, %cs:kestrova_critical_character_device
    testb $0x80, %ah
    jz .Lanswer
    movw %bp, %ds
    testb $0x80, 5(%si)
    jz .Lanswer
    movb $1, %cs:kestrova_critical_character_device
.Lanswer:
    # AL: Fail (3) where AH bit 3 allows it, else Ignore (0) where bit 5
    # does, else Retry (1) where bit 4 does; DOS would turn a Fail it does
    # not allow into Abort, which ends the program behind our back. A
    # retried call may still succeed, so no failure is recorded for it.
    movb $0, %al
    cmpb $0, %cs:kestrova_critical_answers_marked
    je .Ldone
    movb $3, %al
    testb $0x08, %ah
    jnz .Ldone
    movb $0, %al
    testb $0x20, %ah
    jnz .Ldone
    movb $3, %al
    testb $0x10, %ah
    jz .Ldone
    movb $1, %al
    movb $0, %cs:kestrova_critical_failed
.Ldone:
    popw %bx
    popw %ds
    iret
    .code16gcc
)");

namespace platform {

namespace {

// The longest COMSPEC that EXEC takes: a 128-byte ASCIIZ path.
constexpr size_t kProgramNameCapacity = 128;

// An environment is at most 32 KiB; a walk never goes further.
constexpr uint16_t kEnvironmentLimit = 0x8000;

// BIOS data area: the timer tick count, about 18.2 ticks a second.
constexpr uint16_t kBiosTickCount = 0x6C;
constexpr unsigned kMillisecondsPerTick = 55;

// The vectors we take over, and our handler for each, in the same order.
constexpr uint8_t kVectors[] = {
    0x1B,  // Ctrl-Break from the BIOS
    0x23,  // Ctrl-C from DOS
    0x24,  // critical error
};
constexpr size_t kHandlerCount = sizeof(kVectors);
void (*const kHandlers[kHandlerCount])() = {
    kestrova_break_handler,
    kestrova_break_handler,
    kestrova_critical_error_handler,
};

// Filled at the first install: our handlers, and the vectors found.
dos::FarPointer vectorsOurs[kHandlerCount];
dos::FarPointer vectorsFound[kHandlerCount];
bool vectorsSaved = false;

void SetVectors(const dos::FarPointer* handlers) {
  for (size_t i = 0; i < kHandlerCount; ++i) {
    dos::SetVector(kVectors[i], handlers[i]);
  }
}

// DOS knows Fail, and marks the answers it allows, from 3.10 on.
bool DosMarksAnswers() {
  DosVersion version = GetDosVersion();
  return version.major > 3 || (version.major == 3 && version.minor >= 10);
}

// What our critical-error handler saw during a DOS call that may reach a
// device: cleared before it, taken after it.
void ClearCriticalError() { kestrova_critical_failed = 0; }

void TakeCriticalError(DeviceStatus& status) {
  status.failed = kestrova_critical_failed != 0;
  status.errorCode = kestrova_critical_code;
  status.characterDevice = kestrova_critical_character_device != 0;
  kestrova_critical_failed = 0;
}

// The offset just past the entry at `offset` if it begins with `name` and
// "=", else 0.
uint16_t MatchEntry(uint16_t segment, uint16_t offset, const char* name) {
  for (; *name != 0; ++name, ++offset) {
    if (dos::PeekByte(segment, offset) != uint8_t(*name)) return 0;
  }
  return dos::PeekByte(segment, offset) == '=' ? uint16_t(offset + 1) : 0;
}

uint16_t SkipEntry(uint16_t segment, uint16_t offset) {
  while (offset < kEnvironmentLimit && dos::PeekByte(segment, offset) != 0) {
    ++offset;
  }
  return uint16_t(offset + 1);
}

}  // namespace

DosVersion GetDosVersion() {
  dos::Version version = dos::GetVersion();
  return {version.major, version.minor};
}

size_t GetCommandTail(uint8_t* bytes) {
  return dos::ReadCommandTail(reinterpret_cast<char*>(bytes));
}

// A name longer than EXEC takes is refused, never cut short.
EnvironmentValue FindEnvironment(const char* name) {
  static char value[kProgramNameCapacity];
  uint16_t segment = dos::PeekWord(dos::CodeSegment(), dos::kPspEnvironment);
  if (segment == 0) return {EnvironmentValue::kAbsent, nullptr};
  uint16_t offset = 0;
  while (offset < kEnvironmentLimit && dos::PeekByte(segment, offset) != 0) {
    uint16_t valueOffset = MatchEntry(segment, offset, name);
    if (valueOffset != 0) {
      size_t length = 0;
      for (uint8_t byte; (byte = dos::PeekByte(segment, valueOffset)) != 0;
           ++valueOffset) {
        if (length + 1 == sizeof value) {
          return {EnvironmentValue::kTooLong, nullptr};
        }
        value[length++] = char(byte);
      }
      value[length] = 0;
      return {EnvironmentValue::kFound, value};
    }
    offset = SkipEntry(segment, offset);
  }
  return {EnvironmentValue::kAbsent, nullptr};
}

const char* DefaultInterpreter() { return "\\COMMAND.COM"; }

// COMMAND.COM has no quoting: a redirection or a pipe in typed text would
// be its own. None of the three is ever part of a DOS name.
InterpreterLine InterpreterLineRules() {
  return {common::kCommandLineLimit, "<>|", ArgumentQuoting::kAsItStands};
}

bool GetBreakChecking() { return dos::GetBreakChecking(); }
void SetBreakChecking(bool on) { dos::SetBreakChecking(on); }

bool StandardInputIsConsole() {
  return dos::HandleIsConsole(dos::kStandardInput, dos::kDeviceIsConsoleInput);
}

bool StandardOutputIsConsole() {
  return dos::HandleIsConsole(dos::kStandardOutput,
                              dos::kDeviceIsConsoleOutput);
}

bool PrintingFollowsRedirection() { return true; }

bool ReadStandardInput(uint8_t& byte, DeviceStatus& status) {
  ClearCriticalError();
  dos::DosResult result = dos::Read(dos::kStandardInput, &byte, 1);
  TakeCriticalError(status);
  // A read that fails without a critical error (a closed handle) ends the
  // input as its end would.
  return !result.failed && result.registers.ax == 1;
}

// DOS reports a full disk only by writing fewer bytes than asked.
WriteResult WriteHandle(uint16_t handle, const uint8_t* bytes, size_t count,
                        DeviceStatus& status) {
  ClearCriticalError();
  dos::DosResult result = dos::Write(handle, bytes, uint16_t(count));
  TakeCriticalError(status);
  if (status.failed) return WriteResult::kWritten;
  if (result.failed) return WriteResult::kFailed;
  return result.registers.ax < count ? WriteResult::kDiskFull
                                     : WriteResult::kWritten;
}

WriteResult WriteStandardOutput(const uint8_t* bytes, size_t count,
                                DeviceStatus& status) {
  return WriteHandle(dos::kStandardOutput, bytes, count, status);
}

// Through the handle rather than function 02h, so that a short write to a
// redirected file is seen.
WriteResult WriteConsoleCharacter(uint8_t character, DeviceStatus& status) {
  return WriteHandle(dos::kStandardOutput, &character, 1, status);
}

void WriteStandardError(const uint8_t* bytes, size_t count) {
  DeviceStatus ignored{};
  (void)WriteHandle(dos::kStandardError, bytes, count, ignored);
}

// Waits on the BIOS tick count. The difference of the low words stays right
// when they wrap; the reset at midnight only ends the wait early.
void Pause(unsigned milliseconds) {
  uint16_t ticks = uint16_t((milliseconds + kMillisecondsPerTick - 1) /
                            kMillisecondsPerTick);
  uint16_t start = dos::PeekWord(dos::kBiosDataSegment, kBiosTickCount);
  while (uint16_t(dos::PeekWord(dos::kBiosDataSegment, kBiosTickCount) -
                  start) < ticks) {
  }
}

uint16_t CodeSegment() { return dos::CodeSegment(); }

uint16_t CodeOffset(const void* address) { return dos::Near(address); }

void EndProcess(uint8_t exitCode) {
  // DOS 1.x knows no exit code; the services end there before the screen.
  if (GetDosVersion().major < 2) dos::ExitDos1();
  RestoreStartPage();
  dos::Exit(exitCode);
}

void InstallHandlers() {
  if (!vectorsSaved) {
    for (size_t i = 0; i < kHandlerCount; ++i) {
      vectorsFound[i] = dos::GetVector(kVectors[i]);
      vectorsOurs[i] = {dos::Near(reinterpret_cast<const void*>(kHandlers[i])),
                        dos::CodeSegment()};
    }
    kestrova_critical_answers_marked = DosMarksAnswers();
    vectorsSaved = true;
  }
  SetVectors(vectorsOurs);
}

void RestoreHandlers() {
  if (vectorsSaved) SetVectors(vectorsFound);
}

}  // namespace platform
