// The entry of KESTROVA.COM: the start-up code hands over here.
#include "app/program.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos/start.h"

extern "C" void DosMain() {
  platform::dos_platform::RecordStartState();
  app::RunKestrova();
}
