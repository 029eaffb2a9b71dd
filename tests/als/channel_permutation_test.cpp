/*
 * Checks that IsChannelPermutation accepts a list only when it holds each channel number exactly
 * once, counted from the given first number.
 */
#include "als/channel_permutation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ChannelPermutation, EachChannelExactlyOnce) {
  const struct {
    std::vector<int64_t> numbers;
    int64_t channels, first;
    bool permutation;
    const char* what;
  } cases[] = {
      {{2, 0, 1}, 3, 0, true, "0-based"},
      {{2, 0, 0}, 3, 0, false, "repeated"},
      {{3, 0, 1}, 3, 0, false, "out of range"},
      {{0, 1}, 3, 0, false, "too short"},
      {{0, 1, 2, 3}, 3, 0, false, "too long"},
      {{}, 0, 0, true, "no channels"},
      {{3, 1, 2}, 3, 1, true, "1-based"},
      {{0, 1, 2}, 3, 1, false, "1-based with a 0"},
      {{-1, 1, 2}, 3, 1, false, "negative"},
  };
  // The text in what names the failing row, since all rows share one expectation.
  for (const auto& c : cases)
    EXPECT_EQ(IsChannelPermutation(c.numbers, c.channels, c.first), c.permutation) << c.what;
}

TEST(ChannelPermutation, UnsignedTableEntriesBeyondTheSignedRange) {
  // An entry above the signed 32-bit range must count as out of range. The omitted last argument
  // means counting from 0, as the accepted {1, 0} shows.
  EXPECT_FALSE(IsChannelPermutation(std::vector<uint32_t>{0xFFFFFFFFu, 0, 1}, 3));
  EXPECT_TRUE(IsChannelPermutation(std::vector<uint32_t>{1, 0}, 2));
}

}  // namespace
