// kcommand on Linux: the arguments after the program's name, each after
// one blank, make the command tail ("kcommand /C DIR /A x" gives
// " /C DIR /A x"), so a command line may come as one argument or several.
#include <csignal>
#include <new>
#include <string>

#include "shell/kcommand.h"

int main(int argc, char** argv) {
  // A closed pipe on standard output is a failed write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // Memory that runs out anywhere (names, batches, threads) ends the run
  // with the core's report; the terminal's settings are put back on the
  // way, and the examining threads have been joined.
  try {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
      tail += ' ';
      tail += argv[i];
    }
    return shell::RunCommandTail(tail.data(), tail.size());
  } catch (const std::bad_alloc&) {
    return shell::ReportOutOfMemory();
  }
}
