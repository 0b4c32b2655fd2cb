#include "shell/shell_platform.h"
#include "platform/dos/kcommand/conventions.h"
