// kcommand on Linux: the arguments after the program's name, each after
// one blank, make the command tail ("kcommand /C DIR /A x" gives
// " /C DIR /A x"), so a command line may come as one argument or several.
#include <csignal>
#include <string>

#include "shell/kcommand.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  // A closed pipe on standard output is a failed write, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  return shell::RunCommandTail(tail.data(), tail.size());
}
