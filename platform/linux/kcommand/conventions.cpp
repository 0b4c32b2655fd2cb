#include "platform/linux/kcommand/conventions.h"

namespace shell {

const Conventions& TheConventions() { return kLinuxConventions; }

}  // namespace shell
