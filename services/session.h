// What the services took over at start and keep for the run. Shared by the
// services' own files; the logic never sees it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace services {

struct Session {
  bool started = false;  // StartServices has run
  bool breakCheckingFound = false;
  uint16_t cursorShapeFound = 0x0607;
  uint8_t videoModeFound = 0;
  bool screenTakenOver = false;  // the first screen operation has run
  bool cursorHidden = false;
  uint8_t attribute = 0x07;
  uint8_t columns = 80;
  uint8_t rows = 25;
  // Just after the logic's call of the service that is running, for the
  // run-time error report; services entered and not yet left.
  const void* caller = nullptr;
  uint8_t servicesEntered = 0;
  // Standard output failed, so reports go to standard error.
  bool reportToStandardError = false;
};

Session& TheSession();

// Marks a service entered from the logic. The first one entered records
// where the logic called it, and the services it uses in turn keep that, so
// that a report points just after the logic's call however deep it failed.
class ServiceCall {
 public:
  explicit ServiceCall(const void* caller) {
    Session& session = TheSession();
    if (session.servicesEntered++ == 0) session.caller = caller;
  }
  ~ServiceCall() { --TheSession().servicesEntered; }
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;
};

// At the start of every service that the logic calls. A macro, because the
// return address must be read in the service itself.
#define KESTROVA_SERVICE_CALL() \
  const ::services::ServiceCall serviceCall(__builtin_return_address(0))

// Gives back what the services changed and ends the process.
[[noreturn]] void EndSession(uint8_t exitCode);

}  // namespace services
