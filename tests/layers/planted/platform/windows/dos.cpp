#include "platform/windows/console.h"
#include "platform/vt/cp437.h"
#include "platform/pc/scan_codes.h"
#include "platform/linux/machine.h"
