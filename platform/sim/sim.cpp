#include "platform/sim/sim.h"

#include <cstdlib>

#include "platform/pc/scan_codes.h"

namespace platform_sim {

namespace {

// Never destroyed: globals of the program under test (its Texts) give
// their memory back to the machine when the process exits, after every
// object with a destructor here may already be gone.
Machine* theMachine = nullptr;

// Polls without a key before the simulated user is taken to be gone.
constexpr unsigned kStarvedAfter = 100000;

// The border that a machine starts with: not black, so that a test sees
// whether the program set it.
constexpr uint8_t kBorderAtStart = 9;

}  // namespace

Machine::Machine(uint8_t columns, uint8_t rows, uint8_t mode)
    : screen(columns, rows, mode, platform_pc::StartContent::kBlank) {
  screen.border = kBorderAtStart;
}

void Machine::Type(const std::string& characters) {
  for (char each : characters) {
    Press(each == '\r' ? platform::Keystroke(0x1C0D) : KeystrokeFor(each));
  }
}

std::string Machine::Row(int row) const {
  std::string text;
  for (uint8_t column = 0; column < screen.columns(); ++column) {
    text += char(screen.at(uint8_t(row - 1), column).character);
  }
  return text;
}

std::string Machine::Text() const {
  std::string text;
  for (int row = 1; row <= screen.rows(); ++row) text += Row(row) + "\n";
  return text;
}

platform::Keystroke KeystrokeFor(char character) {
  return platform_pc::KeystrokeOf(uint8_t(character));
}

platform::ProgramResult PlayInterpreter(const ChildRun& run, Machine& machine) {
  if (run.tail == "/C PAUSE > NUL") {
    platform::Keystroke ignored = platform::ReadKeystroke();
    (void)ignored;
    return platform::ProgramResult::kEnded;
  }
  for (char each : "listed " + run.tail.substr(3) + "\r\n") {
    machine.screen.Teletype(uint8_t(each));
  }
  return platform::ProgramResult::kEnded;
}

Machine& TheMachine() {
  if (!theMachine) Reset();
  return *theMachine;
}

Machine& Reset(uint8_t columns, uint8_t rows, uint8_t mode) {
  delete theMachine;
  theMachine = new Machine(columns, rows, mode);
  return *theMachine;
}

int Run(const std::function<void()>& entry) {
  try {
    entry();
  } catch (const ProcessEnded& ended) {
    return ended.exitCode;
  }
  std::abort();  // an entry that returns is a fault of the program
}

}  // namespace platform_sim

namespace platform_pc {

Screen& TheScreen() { return platform_sim::TheMachine().screen; }
Keyboard& TheKeyboard() { return platform_sim::TheMachine().keyboard; }

void GatherKeys(KeyWait wait) {
  platform_sim::Machine& machine = platform_sim::TheMachine();
  if (wait == KeyWait::kNoWait || machine.keyboard.size() > 0) return;
  if (!machine.keysLater.empty()) {
    machine.keyboard.Push(machine.keysLater.front());
    machine.keysLater.pop_front();
    return;
  }
  if (++machine.emptyKeyWaits > platform_sim::kStarvedAfter)
    throw platform_sim::KeyboardStarved{};
}

}  // namespace platform_pc

namespace platform {

void RingBell() { ++platform_sim::TheMachine().bells; }

}  // namespace platform
