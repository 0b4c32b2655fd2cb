#include "common/ascii.h"
#include "services/text.h"
