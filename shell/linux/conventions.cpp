/*
 * Hands out the constant Linux conventions by reference, without copying.
 */
#include "shell/linux/conventions.h"

namespace shell {

const Conventions& TheConventions() { return kLinuxConventions; }

}  // namespace shell
