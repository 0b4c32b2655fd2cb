// The session the services keep for the run, and its end.
#include "services/session.h"

#include "services/screen.h"

namespace services {

Session& TheSession() {
  static Session session;
  return session;
}

void EndSession(uint8_t exitCode) {
  Session& session = TheSession();
  if (session.started) {
    if (platform::GetVideoState().mode != session.videoModeFound) {
      platform::SetVideoMode(session.videoModeFound);
    }
    ShowCursor();
    platform::SetBreakChecking(session.breakCheckingFound);
    platform::RestoreHandlers();
  }
  platform::EndProcess(exitCode);
}

}  // namespace services
