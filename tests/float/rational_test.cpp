#include "float/rational.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(RationalBetween, SimplestFractionStrictlyInside) {
  struct Case {
    int64_t p1, q1, p2, q2;
    int64_t p, q;
  } cases[] = {
      {0, 1, 1, 1, 1, 2},    // (0, 1)
      {1, 2, 1, 1, 2, 3},    // (1/2, 1)
      {1, 3, 1, 2, 2, 5},    // (1/3, 1/2)
      {1, 1, 3, 1, 2, 1},    // an integer inside
      {1, 1, 2, 1, 3, 2},    // integer bounds are excluded
      {2, 1, 3, 1, 5, 2},
      {0, 1, 1, 2, 1, 3},    // upper bound 1/2 excluded
      {5, 7, 3, 4, 8, 11},   // 0.714.. < 8/11 = 0.727 < 0.75
      {-3, 2, -1, 2, -1, 1}, // below zero
      {-1, 3, 1, 3, 0, 1},   // zero inside
      {1999, 4001, 2001, 3999, 1, 2},  // a narrow interval around 1/2
      {5999, 14001, 6001, 13999, 3, 7},  // w / M = 3000/7000 within rounding
  };
  for (const auto& c : cases) {
    int64_t p = 0, q = 0;
    ASSERT_TRUE(RationalBetween(c.p1, c.q1, c.p2, c.q2, &p, &q)) << c.p1 << "/" << c.q1;
    EXPECT_EQ(p, c.p) << c.p1 << "/" << c.q1 << " .. " << c.p2 << "/" << c.q2;
    EXPECT_EQ(q, c.q) << c.p1 << "/" << c.q1 << " .. " << c.p2 << "/" << c.q2;
  }
}

TEST(RationalBetween, EmptyIntervalsHaveNoFraction) {
  int64_t p, q;
  EXPECT_FALSE(RationalBetween(1, 2, 1, 2, &p, &q));  // equal bounds
  EXPECT_FALSE(RationalBetween(2, 4, 1, 2, &p, &q));  // equal values
  EXPECT_FALSE(RationalBetween(3, 4, 1, 2, &p, &q));  // reversed
  EXPECT_FALSE(RationalBetween(1, 0, 2, 1, &p, &q));  // no denominator
}

// Against a search over denominators on random intervals of 24-bit mantissa
// ratios, the way the candidate search uses them.
TEST(RationalBetween, AgreesWithADenominatorSearch) {
  std::mt19937 rng(9);
  for (int t = 0; t < 300; ++t) {
    const int64_t m = 0x800000 + static_cast<int64_t>(rng() % 0x800000);
    const int64_t w = 1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(m));
    const int64_t p1 = 2 * w - 1, q1 = 2 * m + 1, p2 = 2 * w + 1, q2 = 2 * m - 1;
    int64_t p, q;
    ASSERT_TRUE(RationalBetween(p1, q1, p2, q2, &p, &q));
    int64_t sq = 1, sp = 0;
    for (;; ++sq) {
      sp = p1 * sq / q1 + 1;  // smallest numerator above the lower bound
      if (sp * q2 < p2 * sq) break;
    }
    EXPECT_EQ(q, sq) << w << "/" << m;
    EXPECT_EQ(p, sp) << w << "/" << m;
  }
}

}  // namespace
