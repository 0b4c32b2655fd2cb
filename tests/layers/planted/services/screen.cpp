#include "platform/platform.h"
#include "platform/vt/cp437.h"
