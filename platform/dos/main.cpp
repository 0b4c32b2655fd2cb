// The entry of KESTROVA.COM: the start-up code hands over here.
#include "app/program.h"
#include "platform/dos/bios.h"
#include "toolchain/dos/start.h"

extern "C" void DosMain() {
  platform::RecordStartVideo();
  app::RunKestrova();
}
