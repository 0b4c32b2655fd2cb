// A small heap inside the program's own segment, for the texts of the
// logic: a few of at most 124 bytes and one of 126.
//
// Blocks lie end to end over a static arena; each starts with a header
// whose magic word tells a free block from a used one, so a walk from the
// start finds any header that something overwrote.
#include "platform/dos/memory.h"

#include "platform/platform.h"

namespace platform {

namespace {

constexpr size_t kArenaSize = kHeapArenaSize;

struct BlockHeader {
  uint16_t magic;
  uint16_t size;  // of the whole block, header included
};
static_assert(sizeof(BlockHeader) == kHeapHeaderSize);

constexpr uint16_t kFreeMagic = 0xF7EE;
constexpr uint16_t kUsedMagic = 0xA55D;

alignas(BlockHeader) uint8_t arena[kArenaSize];
bool arenaReady = false;

BlockHeader* At(size_t offset) {
  return reinterpret_cast<BlockHeader*>(arena + offset);
}

// A walk stops at a header whose size cannot be right, so that a damaged
// heap never sends it outside the arena or round in circles.
bool Walkable(size_t offset) {
  if (offset + sizeof(BlockHeader) > kArenaSize) return false;
  uint16_t size = At(offset)->size;
  return size >= sizeof(BlockHeader) && size % sizeof(BlockHeader) == 0;
}

void PrepareArena() {
  if (arenaReady) return;
  *At(0) = {kFreeMagic, uint16_t(kArenaSize)};
  arenaReady = true;
}

// Joins a free block with the free blocks that follow it.
void JoinFollowingFreeBlocks(size_t offset) {
  BlockHeader* block = At(offset);
  while (block->magic == kFreeMagic && Walkable(offset + block->size) &&
         At(offset + block->size)->magic == kFreeMagic) {
    block->size = uint16_t(block->size + At(offset + block->size)->size);
  }
}

}  // namespace

void* AllocateMemory(size_t size) {
  PrepareArena();
  if (size > kArenaSize) return nullptr;
  // Whole headers keep every header aligned.
  uint16_t needed = uint16_t((size + 2 * sizeof(BlockHeader) - 1) /
                             sizeof(BlockHeader) * sizeof(BlockHeader));
  // Released blocks are joined here, on the next walk.
  for (size_t offset = 0; Walkable(offset); offset += At(offset)->size) {
    JoinFollowingFreeBlocks(offset);
    BlockHeader* block = At(offset);
    if (block->magic != kFreeMagic || block->size < needed) continue;
    if (block->size >= needed + 2 * sizeof(BlockHeader)) {
      *At(offset + needed) = {kFreeMagic, uint16_t(block->size - needed)};
      block->size = needed;
    }
    block->magic = kUsedMagic;
    return block + 1;
  }
  return nullptr;
}

void ReleaseMemory(void* memory) {
  if (memory == nullptr) return;
  BlockHeader* block = static_cast<BlockHeader*>(memory) - 1;
  if (block->magic == kUsedMagic) block->magic = kFreeMagic;
}

bool HeapIsIntact() {
  if (!arenaReady) return true;
  size_t offset = 0;
  for (; Walkable(offset); offset += At(offset)->size) {
    uint16_t magic = At(offset)->magic;
    if (magic != kFreeMagic && magic != kUsedMagic) return false;
  }
  return offset == kArenaSize;
}

}  // namespace platform
