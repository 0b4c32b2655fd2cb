#include "platform/pc/pc_model.h"
#include "platform/linux/terminal.h"
