// DOS services of a real machine (interrupt 21h), the program segment
// prefix and the environment.
#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_platform.h"

namespace platform {

namespace {

constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kStandardError = 2;

// The longest COMSPEC that EXEC takes: a 128-byte ASCIIZ path.
constexpr size_t kProgramNameCapacity = 128;

// An environment is at most 32 KiB; a walk never goes further.
constexpr uint16_t kEnvironmentLimit = 0x8000;

// BIOS data area: the timer tick count, about 18.2 ticks a second.
constexpr uint16_t kBiosTickCount = 0x6C;
constexpr unsigned kMillisecondsPerTick = 55;

uint8_t pageFound = 0;

uint8_t PspByte(uint16_t offset) {
  return dos::PeekByte(dos::CodeSegment(), offset);
}

bool HandleIsConsole(uint16_t handle, uint16_t consoleBit) {
  dos::DosResult result = dos::GetDeviceInformation(handle);
  uint16_t information = result.registers.dx;
  return !result.failed && (information & dos::kHandleIsDevice) != 0 &&
         (information & consoleBit) != 0;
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
  uint16_t version = dos::GetVersion();
  return {uint8_t(version), uint8_t(version >> 8)};
}

size_t GetCommandTail(uint8_t* bytes) {
  for (uint16_t i = 0; i < kCommandTailCapacity; ++i) {
    bytes[i] = PspByte(uint16_t(dos::kPspCommandTail + i));
  }
  return kCommandTailCapacity;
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

bool GetBreakChecking() { return dos::GetBreakChecking(); }
void SetBreakChecking(bool on) { dos::SetBreakChecking(on); }

bool StandardInputIsConsole() {
  return HandleIsConsole(kStandardInput, dos::kDeviceIsConsoleInput);
}

bool StandardOutputIsConsole() {
  return HandleIsConsole(kStandardOutput, dos::kDeviceIsConsoleOutput);
}

bool ReadStandardInput(uint8_t& byte, DeviceStatus& status) {
  dos_platform::ClearCriticalError();
  dos::DosResult result = dos::Read(kStandardInput, &byte, 1);
  dos_platform::TakeCriticalError(status);
  // A read that fails without a critical error (a closed handle) ends the
  // input as its end would.
  return !result.failed && result.registers.ax == 1;
}

// DOS reports a full disk only by writing fewer bytes than asked.
WriteResult WriteHandle(uint16_t handle, const uint8_t* bytes, size_t count,
                        DeviceStatus& status) {
  dos_platform::ClearCriticalError();
  dos::DosResult result = dos::Write(handle, bytes, uint16_t(count));
  dos_platform::TakeCriticalError(status);
  if (status.failed) return WriteResult::kWritten;
  if (result.failed) return WriteResult::kFailed;
  return result.registers.ax < count ? WriteResult::kDiskFull
                                     : WriteResult::kWritten;
}

WriteResult WriteStandardOutput(const uint8_t* bytes, size_t count,
                                DeviceStatus& status) {
  return WriteHandle(kStandardOutput, bytes, count, status);
}

// Through the handle rather than function 02h, so that a short write to a
// redirected file is seen.
WriteResult WriteConsoleCharacter(uint8_t character, DeviceStatus& status) {
  return WriteHandle(kStandardOutput, &character, 1, status);
}

void WriteStandardError(const uint8_t* bytes, size_t count) {
  DeviceStatus ignored{};
  (void)WriteHandle(kStandardError, bytes, count, ignored);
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
  if (dos::GetVideoMode().page != pageFound) dos::SetActivePage(pageFound);
  dos::Exit(exitCode);
}

namespace dos_platform {

void RecordStartState() { pageFound = dos::GetVideoMode().page; }

uint8_t PageFound() { return pageFound; }

}  // namespace dos_platform

}  // namespace platform
