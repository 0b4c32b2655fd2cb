// kestrova for Linux: the terminal is the PC's screen and keyboard.
#include "app/options.h"
#include "app/program.h"
#include "platform/linux/machine.h"

int main(int argc, char** argv) {
  if (const char* answer = app::AnswerToOption(argc, argv)) {
    return app::WriteAnswer(answer);
  }
  platform_linux::RecordArguments(argc, argv);
  platform_linux::StartMachine();
  app::RunKestrova();
}
