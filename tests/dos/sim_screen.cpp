// sim_screen: the screens that the DOS runs must show, made by the simulated
// machine from the same logic, in the file format that SCREEN.COM writes.
//
//   sim_screen WAIT_FILE END_FILE [MODE [ROWS]]
//
// Runs Kestrova with an empty command tail, as SCREEN.COM runs KESTROVA.COM,
// and writes the screen at its first key wait to WAIT_FILE and the screen
// after it ended on that key (Enter, as SCREEN.COM types) to END_FILE.
// MODE and ROWS set the start-up mode as SETMODE does; without them the
// machine starts as DOSBox does, in mode 3 with 80 x 25. The exit code is
// Kestrova's, as SCREEN.COM's is the program's; 1 also when a file cannot be
// written or Kestrova never waits for a key.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/program.h"
#include "platform/sim/sim.h"

namespace {

constexpr platform::Keystroke kEnter = 0x1C0D;

struct StartMode {
  bool set = false;
  uint8_t mode = 3;
  uint8_t rows = 25;
};

platform_sim::Machine& StartMachine(const StartMode& start) {
  platform_sim::Machine& machine = platform_sim::Reset(80, start.rows, start.mode);
  // The mode set gives the mode's width and keeps the rows.
  if (start.set) machine.screen.SetMode(start.mode);
  machine.commandTail = "\r";
  return machine;
}

// "KSCR", mode, columns, rows, page, cursor row and column, then the cells
// as character and attribute bytes.
bool WriteDump(const char* name, const platform_pc::Screen& screen) {
  std::string bytes = "KSCR";
  for (uint8_t each : {screen.mode(), screen.columns(), screen.rows(),
                       uint8_t(0), screen.cursor.row, screen.cursor.column}) {
    bytes += char(each);
  }
  for (uint8_t row = 0; row < screen.rows(); ++row) {
    for (uint8_t column = 0; column < screen.columns(); ++column) {
      bytes += char(screen.at(row, column).character);
      bytes += char(screen.at(row, column).attribute);
    }
  }
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return false;
  bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr,
                 "usage: sim_screen WAIT_FILE END_FILE [MODE [ROWS]]\n");
    return 2;
  }
  StartMode start;
  if (argc >= 4) {
    start.set = true;
    start.mode = uint8_t(std::atoi(argv[3]));
  }
  if (argc == 5) start.rows = uint8_t(std::atoi(argv[4]));

  platform_sim::Machine& waiting = StartMachine(start);
  waiting.interpreter = nullptr;
  try {
    (void)platform_sim::Run(app::RunKestrova);
    std::fprintf(stderr, "sim_screen: Kestrova ended without a key wait\n");
    return 1;
  } catch (const platform_sim::KeyboardStarved&) {
  }
  if (!WriteDump(argv[1], waiting.screen)) {
    std::perror(argv[1]);
    return 1;
  }

  platform_sim::Machine& ending = StartMachine(start);
  ending.keysLater.push_back(kEnter);
  int exitCode = platform_sim::Run(app::RunKestrova);
  if (!WriteDump(argv[2], ending.screen)) {
    std::perror(argv[2]);
    return 1;
  }
  return exitCode;
}
