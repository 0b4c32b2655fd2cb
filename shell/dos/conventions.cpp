/*
 * Hands the core its DOS conventions.
 */
#include "shell/dos/conventions.h"

namespace shell {

// The constant has static storage, so the reference stays valid.
const Conventions& TheConventions() { return kDosConventions; }

}  // namespace shell
