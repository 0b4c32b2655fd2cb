/*
 * Supplies the core with Windows conventions from a static constant, so Output can keep its
 * address.
 */
#include "shell/windows/conventions.h"

namespace shell {

const Conventions& TheConventions() { return kWindowsConventions; }

}  // namespace shell
