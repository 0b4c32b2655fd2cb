#include "platform/sim/sim.h"

#include <cstdlib>
#include <memory>

namespace sim {

namespace {

std::unique_ptr<Machine> theMachine;

// Scan codes of the US keyboard for ASCII 20h to 7Eh, as the BIOS reports
// them for the unshifted and shifted key alike.
constexpr uint8_t kScanCodes[95] = {
    // space ! " # $ % & ' ( ) * + , - . /
    0x39,
    0x02,
    0x28,
    0x04,
    0x05,
    0x06,
    0x08,
    0x28,
    0x0A,
    0x0B,
    0x09,
    0x0D,
    0x33,
    0x0C,
    0x34,
    0x35,
    // 0-9
    0x0B,
    0x02,
    0x03,
    0x04,
    0x05,
    0x06,
    0x07,
    0x08,
    0x09,
    0x0A,
    // : ; < = > ? @
    0x27,
    0x27,
    0x33,
    0x0D,
    0x34,
    0x35,
    0x03,
    // A-Z
    0x1E,
    0x30,
    0x2E,
    0x20,
    0x12,
    0x21,
    0x22,
    0x23,
    0x17,
    0x24,
    0x25,
    0x26,
    0x32,
    0x31,
    0x18,
    0x19,
    0x10,
    0x13,
    0x1F,
    0x14,
    0x16,
    0x2F,
    0x11,
    0x2D,
    0x15,
    0x2C,
    // [ \ ] ^ _ `
    0x1A,
    0x2B,
    0x1B,
    0x07,
    0x0C,
    0x29,
    // a-z
    0x1E,
    0x30,
    0x2E,
    0x20,
    0x12,
    0x21,
    0x22,
    0x23,
    0x17,
    0x24,
    0x25,
    0x26,
    0x32,
    0x31,
    0x18,
    0x19,
    0x10,
    0x13,
    0x1F,
    0x14,
    0x16,
    0x2F,
    0x11,
    0x2D,
    0x15,
    0x2C,
    // { | } ~
    0x1A,
    0x2B,
    0x1B,
    0x29,
};

// Polls without a key before the simulated user is taken to be gone.
constexpr unsigned kStarvedAfter = 100000;

}  // namespace

Machine::Machine(uint8_t columns, uint8_t rows, uint8_t mode)
    : screen(columns, rows, mode, pc::StartContent::Blank) {}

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
  auto byte = uint8_t(character);
  if (byte < 0x20 || byte > 0x7E) return byte;
  return platform::Keystroke(kScanCodes[byte - 0x20] << 8 | byte);
}

platform::ProgramResult PlayInterpreter(const ChildRun& run, Machine& machine) {
  if (run.tail == "/C PAUSE > NUL") {
    platform::Keystroke ignored = platform::ReadKeystroke();
    (void)ignored;
    return platform::ProgramResult::Ended;
  }
  for (char each : "listed " + run.tail.substr(3) + "\r\n") {
    machine.screen.Teletype(uint8_t(each));
  }
  return platform::ProgramResult::Ended;
}

Machine& TheMachine() {
  if (!theMachine) Reset();
  return *theMachine;
}

Machine& Reset(uint8_t columns, uint8_t rows, uint8_t mode) {
  theMachine = std::make_unique<Machine>(columns, rows, mode);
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

}  // namespace sim

namespace pc {

Screen& TheScreen() { return sim::TheMachine().screen; }
Keyboard& TheKeyboard() { return sim::TheMachine().keyboard; }

void GatherKeys(KeyWait wait) {
  sim::Machine& machine = sim::TheMachine();
  if (wait == KeyWait::NoWait || machine.keyboard.size() > 0) return;
  if (!machine.keysLater.empty()) {
    machine.keyboard.Push(machine.keysLater.front());
    machine.keysLater.pop_front();
    return;
  }
  if (++machine.emptyKeyWaits > sim::kStarvedAfter)
    throw sim::KeyboardStarved{};
}

}  // namespace pc
