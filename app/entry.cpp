// Program entry and mode selection.
#include "app/program.h"
#include "services/console.h"

namespace app {

services::Text switchText;
services::Text searchDir;
services::Text listCommand;

namespace {
constexpr services::TextView kSearchSwitch = "/S";
}

void RunKestrova() {
  services::StartServices();
  switchText = services::CommandTail();
  // Any other tail, an empty one included, leads to the title screen.
  if (switchText == kSearchSwitch) {
    RunAttributeListings();
  } else {
    ShowTitleScreen();
  }
  // Both modes return here; this call must not, since RunKestrova is declared noreturn.
  services::EndProgram();
}

}  // namespace app
