#include <gtest/gtest.h>

#include <cstdint>

#include "tools/rlslms_arith.h"

namespace {

TEST(RlsLmsArith, BitLength64) {
  const struct {
    uint64_t v;
    int bits;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {uint64_t{1} << 28, 29}, {(uint64_t{1} << 28) - 1, 28},
               {uint64_t{1} << 63, 64}, {~uint64_t{0}, 64}};
  for (const auto& c : cases) EXPECT_EQ(BitLength64(c.v), c.bits) << c.v;
  EXPECT_EQ(Abs64(INT64_MIN), uint64_t{1} << 63);
}

// Shift counts outside 0..63 have one result on both sides: 0 for a left
// shift by 64 or more, the sign for a right shift by 64 or more; negative
// counts shift the other way.
TEST(RlsLmsArith, ShiftsOfAnyCount) {
  const struct {
    int64_t v;
    int n;
    int64_t want;
  } cases[] = {
      {1, 0, 1},        {1, 62, int64_t{1} << 62}, {1, 63, INT64_MIN}, {1, 64, 0},   {-5, 200, 0},
      {-8, -2, -2},     {-1, -63, -1},             {-1, -64, -1},      {-9, -100, -1}, {9, -64, 0},
      {3, 61, Mul64(3, int64_t{1} << 61)},         {INT64_MAX, -63, 0}, {INT64_MIN, -63, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MulPow2(c.v, c.n), c.want) << c.v << " * 2^" << c.n;
}

TEST(RlsLmsArith, DivisionEdges) {
  EXPECT_EQ(Div64(7, 0), 0);
  EXPECT_EQ(Div64(INT64_MIN, -1), INT64_MIN);
  EXPECT_EQ(Div64(-7, 2), -3);  // toward zero
  EXPECT_EQ(Div64(7, -2), -3);
}

}  // namespace
