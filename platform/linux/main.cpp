// kestrova for Linux: the terminal is the PC's screen and keyboard.
#include <new>

#include "app/options.h"
#include "app/program.h"
#include "platform/linux/machine.h"

int main(int argc, char** argv) {
  if (const char* answer = app::AnswerToOption(argc, argv)) {
    return app::WriteAnswer(answer);
  }
  // Memory that runs out in the machine (the C++ library's containers)
  // ends the run as memory that runs out for the services does.
  try {
    platform_linux::RecordArguments(argc, argv);
    platform_linux::StartMachine();
    app::RunKestrova();
  } catch (const std::bad_alloc&) {
    platform_linux::EndOutOfMemory();
  }
}
