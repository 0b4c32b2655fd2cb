#include "services/console.h"
#include "kestrova_version.h"
#include "platform/linux/terminal.h"
