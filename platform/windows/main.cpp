// kestrova.exe: the Windows console is the PC's screen and keyboard.
#include "app/program.h"
#include "platform/windows/console.h"

int main() {
  platform_windows::StartMachine();
  app::RunKestrova();
}
