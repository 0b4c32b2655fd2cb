#include "platform/windows/kcommand/conventions.h"

namespace shell {

const Conventions& TheConventions() { return kWindowsConventions; }

}  // namespace shell
