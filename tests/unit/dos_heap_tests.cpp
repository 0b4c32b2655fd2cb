// The heap of the DOS platform, built for the host: it is plain C++, and
// the memory-chain check around EXEC relies on it finding damage.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dos/memory.h"
#include "platform/platform.h"

namespace {

using platform::AllocateMemory;
using platform::HeapIsIntact;
using platform::kHeapArenaSize;
using platform::kHeapHeaderSize;
using platform::ReleaseMemory;

// The heap is one static arena: every test gives back all it takes.
class DosHeapTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (void* block : blocks_) ReleaseMemory(block);
    EXPECT_TRUE(HeapIsIntact());
    // All of it joined again: the largest block fits once more.
    void* whole = AllocateMemory(kHeapArenaSize - kHeapHeaderSize);
    EXPECT_NE(whole, nullptr);
    ReleaseMemory(whole);
  }
  void* Take(size_t size) {
    void* block = AllocateMemory(size);
    if (block != nullptr) blocks_.push_back(block);
    return block;
  }
  std::vector<void*> blocks_;
};

// A search run: the tail, the typed directory of 114 bytes (the most a DOS
// command line leaves after "DIR/A:H/P "), then each list command of 124
// bytes made while the previous one is still held.
TEST_F(DosHeapTest, HoldsTheTextsOfASearchRunWithTheLongestDirectory) {
  ASSERT_NE(Take(126), nullptr);
  ASSERT_NE(Take(114), nullptr);
  void* previous = AllocateMemory(124);
  ASSERT_NE(previous, nullptr);
  for (int listing = 0; listing < 4; ++listing) {
    void* next = AllocateMemory(124);
    ASSERT_NE(next, nullptr) << "listing " << listing;
    std::memset(next, 0xFF, 124);
    ReleaseMemory(previous);
    previous = next;
    EXPECT_TRUE(HeapIsIntact());
  }
  blocks_.push_back(previous);
}

TEST_F(DosHeapTest, BlocksDoNotOverlapAndKeepTheirBytes) {
  std::vector<size_t> sizes = {1, 2, 3, 4, 5, 126, 114, 124};
  for (size_t size : sizes) {
    auto* block = static_cast<uint8_t*>(Take(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, int(size), size);
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    auto* block = static_cast<uint8_t*>(blocks_[i]);
    for (size_t j = 0; j < sizes[i]; ++j)
      ASSERT_EQ(block[j], uint8_t(sizes[i]));
  }
  EXPECT_TRUE(HeapIsIntact());
}

TEST_F(DosHeapTest, TooLargeIsRefusedAndReleasingNothingOrTwiceIsHarmless) {
  EXPECT_EQ(AllocateMemory(kHeapArenaSize - kHeapHeaderSize + 1), nullptr);
  EXPECT_EQ(AllocateMemory(32767), nullptr);
  ReleaseMemory(nullptr);
  void* block = AllocateMemory(10);
  ReleaseMemory(block);
  ReleaseMemory(block);
  EXPECT_TRUE(HeapIsIntact());
}

// An overrun of one block into the header of the next, as a stray write
// by a child program would leave it: found, and never walked into a loop
// or out of the arena.
TEST_F(DosHeapTest, FindsADamagedHeader) {
  // Which word of the header (0 magic, 2 size) takes which value.
  struct Damage {
    const char* what;
    size_t field;
    uint16_t value;
  };
  const Damage kDamages[] = {
      {"magic overwritten", 0, 0x4141},     {"size zero", 2, 0},
      {"size not whole headers", 2, 7},     {"size short by a header", 2, 8},
      {"size beyond the arena", 2, 0xFFFF},
  };
  auto* first = static_cast<uint8_t*>(Take(8));
  auto* second = static_cast<uint8_t*>(Take(8));
  ASSERT_NE(second, nullptr);
  // Zero bytes where a misled walk would look for a header.
  std::memset(first, 0, 8);
  std::memset(second, 0, 8);
  ASSERT_TRUE(HeapIsIntact());
  uint8_t* nextHeader = first + 8;
  uint8_t saved[kHeapHeaderSize];
  std::memcpy(saved, nextHeader, sizeof saved);
  for (const Damage& damage : kDamages) {
    std::memcpy(nextHeader + damage.field, &damage.value, 2);
    EXPECT_FALSE(HeapIsIntact()) << damage.what;
    // Allocating on it must come back (a loop would hang the test).
    ReleaseMemory(AllocateMemory(8));
    std::memcpy(nextHeader, saved, sizeof saved);
  }
  EXPECT_TRUE(HeapIsIntact());
}

}  // namespace
