#include "frame/block_merge.h"

#include <gtest/gtest.h>

namespace {

LevelSizes Sizes(std::initializer_list<std::initializer_list<int64_t>> rows) {
  LevelSizes s;
  int l = 0;
  for (const auto& row : rows) {
    int i = 0;
    for (int64_t v : row) s.size[l][i++] = v;
    s.count[l++] = i;
  }
  return s;
}

TEST(BlockMerge, SplitOnlyWhenChildrenAreStrictlySmaller) {
  uint32_t bs;
  EXPECT_EQ(MergeBlockSizes(Sizes({{100}, {49, 50}}), 1, bs), 99);
  EXPECT_EQ(bs, 0x40000000u);
  EXPECT_EQ(MergeBlockSizes(Sizes({{100}, {50, 50}}), 1, bs), 100);  // tie: parent
  EXPECT_EQ(bs, 0u);
  EXPECT_EQ(MergeBlockSizes(Sizes({{100}, {60, 50}}), 1, bs), 100);
  EXPECT_EQ(bs, 0u);
}

TEST(BlockMerge, DeeperChoicesPropagateUp) {
  uint32_t bs;
  // Level 2: the first half splits (20 + 20 < 50), the second does not (30 + 30 = 60).
  // Level 1: 40 + 60 = 100 < 110, so the frame splits too.
  EXPECT_EQ(MergeBlockSizes(Sizes({{110}, {50, 60}, {20, 20, 30, 30}}), 2, bs), 100);
  EXPECT_EQ(bs, 0x70000000u & ~BsNodeBit(2));
}

TEST(BlockMerge, LoneChildOfTheLastFrameWinsAndKeepsTheSplit) {
  uint32_t bs;
  // Last frame of 1.5 halves: level 1 has 2 blocks, level 2 has 3. The second
  // half's parent has one child, which takes its place with the bit still set.
  EXPECT_EQ(MergeBlockSizes(Sizes({{90}, {50, 30}, {20, 20, 29}}), 2, bs), 69);
  EXPECT_EQ(bs, 0x70000000u);
}

TEST(JointStereo, DifferenceRule) {
  EXPECT_FALSE(TryDifferenceBlock(3, 100));
  EXPECT_FALSE(TryDifferenceBlock(100, 3));
  EXPECT_TRUE(TryDifferenceBlock(4, 4));
  struct Case {
    int64_t qa, qb, qd;
    DifferenceUse use;
  } cases[] = {
      {10, 10, 10, DifferenceUse::kReplaceSecond},  // equal sizes: the second block goes
      {10, 10, 11, DifferenceUse::kNone},
      {20, 10, 15, DifferenceUse::kReplaceFirst},
      {10, 20, 15, DifferenceUse::kReplaceSecond},
      {20, 10, 20, DifferenceUse::kNone},
      {10, 20, 21, DifferenceUse::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseDifferenceBlock(c.qa, c.qb, c.qd), c.use) << c.qa << " " << c.qb << " " << c.qd;
}

}  // namespace
