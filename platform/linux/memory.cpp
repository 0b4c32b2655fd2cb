// Memory of the Linux machine: the C library's heap.
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

void* AllocateMemory(size_t size) { return std::malloc(size); }
void ReleaseMemory(void* block) { std::free(block); }

}  // namespace platform
