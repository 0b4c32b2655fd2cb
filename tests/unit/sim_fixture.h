// Shared by the unit tests: a fresh simulated machine per test and a few
// ways to read it back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/program.h"
#include "platform/sim/sim.h"

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_ = &platform_sim::Reset(); }

  platform_sim::Machine& machine() { return *machine_; }
  platform_sim::Machine& NewMachine(uint8_t columns, uint8_t rows, uint8_t mode = 3) {
    machine_ = &platform_sim::Reset(columns, rows, mode);
    return *machine_;
  }

  // Runs Kestrova with the command tail as DOS would pass it.
  int RunKestrova(const std::string& tail) {
    machine().commandTail = tail + "\r";
    return platform_sim::Run(app::RunKestrova);
  }

  // The command lines the interpreter received, without the "/C ".
  std::vector<std::string> CommandLines() {
    std::vector<std::string> lines;
    for (const platform_sim::ChildRun& run : machine().children) {
      lines.push_back(run.tail.substr(0, 3) == "/C " ? run.tail.substr(3)
                                                     : "?" + run.tail);
    }
    return lines;
  }

  [[nodiscard]] uint8_t AttributeAt(int row, int column) {
    return machine().screen.at(uint8_t(row - 1), uint8_t(column - 1)).attribute;
  }

  [[nodiscard]] bool CursorVisible() {
    return (machine().screen.cursorShape & platform::kCursorHiddenBit) == 0;
  }

 private:
  platform_sim::Machine* machine_ = nullptr;
};
