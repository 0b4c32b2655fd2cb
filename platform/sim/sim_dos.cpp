// DOS of the simulated machine.
#include <cstdlib>
#include <cstring>

#include "platform/sim/sim.h"

namespace platform {

namespace {
// Looked up on each call and not kept, because Reset deletes the machine and a held reference
// would dangle.
platform_sim::Machine& machine() { return platform_sim::TheMachine(); }

// A load segment that no real run would show, so that tests see it is ours.
constexpr uint16_t kSimulatedCodeSegment = 0x0ABC;
}  // namespace

DosVersion GetDosVersion() { return machine().dosVersion; }

// The bytes are not NUL-terminated, so the returned length alone tells where they end. A longer
// tail is cut at kCommandTailCapacity, and `bytes` must have room for that many.
size_t GetCommandTail(uint8_t* bytes) {
  const std::string& tail = machine().commandTail;
  size_t length =
      tail.size() < kCommandTailCapacity ? tail.size() : kCommandTailCapacity;
  std::memcpy(bytes, tail.data(), length);
  return length;
}

EnvironmentValue FindEnvironment(const char* name) {
  platform_sim::Machine& m = machine();
  auto found = m.environment.find(name);
  if (found == m.environment.end()) return {EnvironmentValue::kAbsent, nullptr};
  // The limit itself still fits: with the default of 127, a value of 127 bytes is found and one of
  // 128 is too long.
  if (found->second.size() > m.environmentValueLimit) {
    return {EnvironmentValue::kTooLong, nullptr};
  }
  // This points into the machine's own map, so changing or removing the entry, or calling Reset,
  // invalidates it.
  return {EnvironmentValue::kFound, found->second.c_str()};
}

const char* DefaultInterpreter() { return "\\COMMAND.COM"; }

InterpreterLine InterpreterLineRules() { return machine().interpreterLine; }

bool GetBreakChecking() { return machine().breakChecking; }
void SetBreakChecking(bool on) { machine().breakChecking = on; }

void InstallHandlers() { machine().ownHandlersInstalled = true; }
void RestoreHandlers() { machine().ownHandlersInstalled = false; }

bool StandardInputIsConsole() { return machine().standardInputIsConsole; }
bool StandardOutputIsConsole() { return machine().standardOutputIsConsole; }
bool PrintingFollowsRedirection() { return true; }

bool ReadStandardInput(uint8_t& byte, DeviceStatus& status) {
  status = {};
  platform_sim::Machine& m = machine();
  if (m.standardInputRead >= m.standardInput.size()) return false;
  byte = uint8_t(m.standardInput[m.standardInputRead++]);
  return true;
}

WriteResult WriteStandardOutput(const uint8_t* bytes, size_t count,
                                DeviceStatus& status) {
  platform_sim::Machine& m = machine();
  status = {};
  // The error meets one write and is then cleared. The caller has to look at `status`, since the
  // result is kWritten although no byte was stored.
  if (m.failNextWrite) {
    status = *m.failNextWrite;
    m.failNextWrite.reset();
    return WriteResult::kWritten;
  }
  if (m.standardOutputResult != WriteResult::kWritten) {
    return m.standardOutputResult;
  }
  m.standardOutput.append(reinterpret_cast<const char*>(bytes), count);
  return WriteResult::kWritten;
}

WriteResult WriteConsoleCharacter(uint8_t character, DeviceStatus& status) {
  platform_sim::Machine& m = machine();
  // A character for the screen leaves failNextWrite pending; only WriteStandardOutput uses it up.
  if (m.standardOutputIsConsole) {
    status = {};
    m.screen.Teletype(character);
    return WriteResult::kWritten;
  }
  return WriteStandardOutput(&character, 1, status);
}

void WriteStandardError(const uint8_t* bytes, size_t count) {
  machine().standardError.append(reinterpret_cast<const char*>(bytes), count);
}

ProgramResult RunProgram(const char* program, const uint8_t* commandLine,
                         size_t length) {
  platform_sim::Machine& m = machine();
  platform_sim::ChildRun run{
      program,
      common::kRunSwitch +
          std::string(reinterpret_cast<const char*>(commandLine), length)};
  // Recorded before the interpreter runs, so the child is listed even if the interpreter throws
  // KeyboardStarved. The three lists grow together, and one index means the same child in each.
  m.children.push_back(run);
  m.breakCheckingDuringChildren.push_back(m.breakChecking);
  m.ownHandlersDuringChildren.push_back(m.ownHandlersInstalled);
  return m.interpreter(run, m);
}

void Pause(unsigned) { ++machine().pauses; }

uint16_t CodeSegment() { return kSimulatedCodeSegment; }
uint16_t CodeOffset(const void* address) {
  return uint16_t(reinterpret_cast<uintptr_t>(address));
}

// The exception unwinds to platform_sim::Run, which returns its exit code.
void EndProcess(uint8_t exitCode) { throw platform_sim::ProcessEnded{exitCode}; }

void* AllocateMemory(size_t size) {
  platform_sim::Machine& m = machine();
  // The limit counts down and releases do not raise it: set to 2, two allocations get through and
  // the third returns null. SIZE_MAX means no limit and is not decremented.
  if (m.allocationLimit == 0) return nullptr;
  if (m.allocationLimit != SIZE_MAX) --m.allocationLimit;
  ++m.liveAllocations;
  return std::malloc(size);
}

void ReleaseMemory(void* block) {
  if (block == nullptr) return;
  --machine().liveAllocations;
  std::free(block);
}

}  // namespace platform
