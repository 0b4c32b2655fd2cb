// kestrova.exe: the Windows console is the PC's screen and keyboard.
#include "app/options.h"
#include "app/program.h"
#include "platform/windows/console.h"

int main(int argc, char** argv) {
  if (const char* answer = app::AnswerToOption(argc, argv)) {
    return app::WriteAnswer(answer);
  }
  platform_windows::StartMachine();
  app::RunKestrova();
}
