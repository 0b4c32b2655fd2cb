/*
 * Hands the shell its DOS conventions, fixed at compile time.
 */
#include "platform/dos/kcommand/conventions.h"

namespace shell {

// The table has static storage, so the reference stays valid.
const Conventions& TheConventions() { return kDosConventions; }

}  // namespace shell
