#include "core/bs_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Lengths(uint32_t bs, int n0, int n) {
  int out[kMaxBlocksPerFrame];
  const int count = BlockLengthsFromBsInfo(bs, n0, n, out);
  return std::vector<int>(out, out + count);
}

TEST(BsInfo, TreeGivesBlocksInTimeOrder) {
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
  EXPECT_EQ(BsInfoInitial(2), 0x70000000u);
  EXPECT_EQ(BsInfoInitial(3), 0x7FFFFFFFu);
  EXPECT_EQ(BsInfoInitial(5), 0x7FFFFFFFu);
}

TEST(BsInfo, DamagedHeaderNeverYieldsEmptyBlocks) {
  // A frame too short for its level: lengths that shift to zero are skipped.
  for (int v : Lengths(0x7FFFFFFFu, 33, 33)) EXPECT_GT(v, 0);
}

}  // namespace
