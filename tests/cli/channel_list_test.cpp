/*
 * Checks the two steps behind -m: ParseChannelList reads the numbers, and IsUsableChannelList
 * decides whether they can reorder the channels. Reading does not judge the values: -m3,,1 yields
 * 3, 0, 1, and a list with a 0 is refused only in the second step.
 */
#include "cli/channel_list.h"

#include <gtest/gtest.h>

namespace {

TEST(ChannelList, ReadsUpToTheChannelCount) {
  const struct {
    const char* arg;
    int channels;
    std::vector<int> values;
  } cases[] = {
      {"-m1,2,4,5,3", 5, {1, 2, 4, 5, 3}},
      {"-m1,2,4,5,3", 3, {1, 2, 4}},      // stops after c values
      {"-m2,1,3", 4, {2, 1, 3}},          // stops when no ',' follows
      {"-m", 4, {0}},                     // no digits reads 0
      {"-m3,,1", 3, {3, 0, 1}},
      {"-m 4, 3 ,2,1", 4, {4, 3, 2, 1}},
  };
  for (const auto& c : cases) {
    std::vector<int> got;
    const int n = ParseChannelList({"orvane20", c.arg, "in.wav"}, c.channels, got);
    EXPECT_EQ(n, static_cast<int>(c.values.size())) << c.arg;
    EXPECT_EQ(got, c.values) << c.arg;
  }
  // The old 9 shows that a command line without -m empties the vector.
  std::vector<int> got = {9};
  EXPECT_EQ(ParseChannelList({"orvane20", "in.wav"}, 4, got), 0);
  EXPECT_TRUE(got.empty());
}

// A list needs one value per channel. 2,1 is a full permutation and still refused, because two
// channels are not rearranged.
TEST(ChannelList, OnlyPermutationsOfAllChannelsAreUsable) {
  const struct {
    std::vector<int> values;
    int channels;
    bool usable;
  } cases[] = {
      {{4, 3, 2, 1}, 4, true},   {{1, 2, 3}, 3, true},     {{2, 1}, 2, false},
      {{2, 1, 3}, 4, false},     {{1, 2, 5, 3}, 4, false}, {{1, 2, 0, 3}, 4, false},
      {{1, 2, 2, 3}, 4, false},  {{-1, 2, 3}, 3, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUsableChannelList(c.values, c.channels), c.usable) << c.values.size() << " " << c.channels;
  }
}

}  // namespace
