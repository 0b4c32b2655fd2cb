#include "toolchain/dos/interrupts.h"
#include "platform/dos/bios.h"
