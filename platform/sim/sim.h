// The simulated machine: the PC model in memory, with DOS around it, for
// the tests. Tests put keys, a command tail, an environment and redirected
// input in, run the program, and read screen cells, standard output and the
// programs started back out.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/pc_model.h"
#include "platform/platform.h"

namespace platform_sim {

// Thrown by EndProcess, so that a test gets control back.
struct ProcessEnded {
  uint8_t exitCode;
};
// Thrown when the program waits for a key that the test never gave.
struct KeyboardStarved {};

struct ChildRun {
  std::string program;
  std::string tail;  // the command tail as the child receives it
};

struct Machine;
// Plays the child program. Its output goes through the teletype; it may
// take keys from the keyboard.
using Interpreter =
    std::function<platform::ProgramResult(const ChildRun&, Machine&)>;

// A small interpreter: "PAUSE > NUL" takes one key, and any other command
// line is echoed as one line of output.
platform::ProgramResult PlayInterpreter(const ChildRun& run, Machine& machine);

struct Machine {
  Machine(uint8_t columns, uint8_t rows, uint8_t mode);

  platform_pc::Screen screen;
  platform_pc::Keyboard keyboard;

  // Keys the user presses only once the program waits with an empty
  // keyboard buffer, one at a time; typed-ahead keys go to `keyboard`.
  std::deque<platform::Keystroke> keysLater;

  platform::DosVersion dosVersion{6, 22};
  std::string commandTail;  // raw bytes, as at PSP offset 81h
  std::map<std::string, std::string> environment;
  // Longer values are too long for this machine to hand to a program.
  size_t environmentValueLimit = 127;
  bool breakChecking = true;
  bool ownHandlersInstalled = false;

  bool standardInputIsConsole = true;
  bool standardOutputIsConsole = true;
  std::string standardInput;
  size_t standardInputRead = 0;
  std::string standardOutput;  // redirected output, and console output then
  // The critical error that the next write to standard output meets.
  std::optional<platform::DeviceStatus> failNextWrite;
  // How every write to standard output ends, from now on.
  platform::WriteResult standardOutputResult = platform::WriteResult::kWritten;
  std::string standardError;

  std::vector<ChildRun> children;
  Interpreter interpreter = PlayInterpreter;
  // What the interpreter takes, as DOS's COMMAND.COM.
  platform::InterpreterLine interpreterLine{
      common::kCommandLineLimit, "<>|", platform::ArgumentQuoting::kAsItStands};
  unsigned bells = 0;
  // What the break setting and our handlers were while each child ran.
  std::vector<bool> breakCheckingDuringChildren;
  std::vector<bool> ownHandlersDuringChildren;

  size_t liveAllocations = 0;
  size_t allocationLimit = SIZE_MAX;  // allocations allowed before "no room"
  unsigned pauses = 0;
  unsigned emptyKeyWaits = 0;

  // Helpers for tests.
  void Type(const std::string& characters);  // plain characters
  void Press(platform::Keystroke keystroke) { keyboard.Push(keystroke); }
  [[nodiscard]] std::string Row(int row) const;  // 1-based, characters
  [[nodiscard]] std::string Text() const;        // all rows, '\n' after each
};

Machine& TheMachine();
// A new machine for the next run.
Machine& Reset(uint8_t columns = 80, uint8_t rows = 25, uint8_t mode = 3);

// Runs a program's entry until it ends; returns the exit code.
int Run(const std::function<void()>& entry);

// PC scan codes for the printable ASCII characters, as the keyboard sends
// them.
[[nodiscard]] platform::Keystroke KeystrokeFor(char character);

}  // namespace platform_sim
