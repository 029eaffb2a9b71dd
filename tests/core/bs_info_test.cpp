/*
 * Exercises the block-switching word in both directions: its split bits are expanded into block
 * lengths, and the word is cut to the bytes its level stores and read back.
 */
#include "core/bs_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The returned count tells how much of the array was filled; the rest stays uninitialised and must
// not be copied.
std::vector<int> Lengths(uint32_t bs, int n0, int n) {
  int out[kMaxBlocksPerFrame];
  const int count = BlockLengthsFromBsInfo(bs, n0, n, out);
  return std::vector<int>(out, out + count);
}

TEST(BsInfo, TreeGivesBlocksInTimeOrder) {
  // Bit 30 splits the root, bits 29 and 28 its two halves. The splits divide n0, while n is the
  // number of samples present: 0x70000000 with 4096 and 3000 gives 1024 + 1024 + 952, and the
  // fourth block disappears.
  struct Case {
    uint32_t bs;
    int n0, n;
    std::vector<int> expect;
  } cases[] = {
      {0x00000000u, 4096, 4096, {4096}},
      {0x40000000u, 4096, 4096, {2048, 2048}},
      {0x60000000u, 4096, 4096, {1024, 1024, 2048}},       // node 1 split
      {0x50000000u, 4096, 4096, {2048, 1024, 1024}},       // node 2 split
      {0x20000000u, 4096, 4096, {4096}},                   // a split below an unsplit node is not reached
      {0x40000000u, 4096, 1000, {1000}},                   // last frame: truncated
      {0x70000000u, 4096, 3000, {1024, 1024, 952}},
      {0x7FFFFFFFu, 1024, 1024, std::vector<int>(32, 32)}, // every 1/16 block split into 1/32
      {0x7FFF0000u, 1024, 1024, std::vector<int>(16, 64)},
  };
  for (const auto& c : cases) EXPECT_EQ(Lengths(c.bs, c.n0, c.n), c.expect) << std::hex << c.bs;
}

TEST(BsInfo, LevelBytesAndInitialWords) {
  EXPECT_EQ(BsInfoBytes(0), 0);
  EXPECT_EQ(BsInfoBytes(1), 1);
  EXPECT_EQ(BsInfoBytes(3), 1);
  EXPECT_EQ(BsInfoBytes(4), 2);
  EXPECT_EQ(BsInfoBytes(5), 4);
  EXPECT_EQ(BsInfoInitial(1), 0x40000000u);
  // Bits 30 to 28 are set: the root and both halves split, giving four blocks.
  EXPECT_EQ(BsInfoInitial(2), 0x70000000u);
  EXPECT_EQ(BsInfoInitial(3), 0x7FFFFFFFu);
  EXPECT_EQ(BsInfoInitial(5), 0x7FFFFFFFu);
}

TEST(BsInfo, StoredBytesRoundTripAtEveryLevel) {
  const uint32_t word = 0xD5A5C3F1u;
  for (int level = 0; level <= 5; ++level) {
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    const int n = StoreBsInfo(word, level, bytes);
    ASSERT_EQ(n, BsInfoBytes(level));
    for (int i = n; i < 4; ++i) EXPECT_EQ(bytes[i], 0xEE) << "level " << level << ": wrote past its bytes";
    // Only the top n bytes survive: n = 1 keeps 0xD5000000, n = 0 keeps nothing. The constant is
    // 64 bits wide because n = 4 shifts by 32, which is undefined for a 32-bit operand.
    const uint32_t kept = static_cast<uint32_t>(word & ~(0xFFFFFFFFull >> (8 * n)));
    EXPECT_EQ(LoadBsInfo(bytes, static_cast<size_t>(n), level), kept) << "level " << level;
  }
}

TEST(BsInfo, MissingStoredBytesReadAsZeros) {
  const uint8_t bytes[4] = {0x7F, 0xFF, 0xAB, 0xCD};
  EXPECT_EQ(LoadBsInfo(bytes, 4, 5), 0x7FFFABCDu);
  EXPECT_EQ(LoadBsInfo(bytes, 2, 5), 0x7FFF0000u);
  EXPECT_EQ(LoadBsInfo(bytes, 0, 4), 0u);
  EXPECT_EQ(LoadBsInfo(bytes, 1, 3), 0x7F000000u);
}

TEST(BsInfo, DamagedHeaderNeverYieldsEmptyBlocks) {
  // A frame too short for its level: lengths that shift to zero are skipped.
  for (int v : Lengths(0x7FFFFFFFu, 33, 33)) EXPECT_GT(v, 0);
}

}  // namespace
