// kestrova for Linux: the terminal is the PC's screen and keyboard.
#include "app/program.h"
#include "platform/host/host.h"

int main(int argc, char** argv) {
  host::RecordArguments(argc, argv);
  host::StartMachine();
  app::RunKestrova();
}
