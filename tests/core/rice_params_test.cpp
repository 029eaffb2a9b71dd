#include "core/residual_params.h"
#include "core/rice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(RiceEstimate, ParameterAndFinePartFromMean) {
  struct Case {
    double mean;
    int k, fine;
  } cases[] = {
      {0.0, 0, 0},  {0.3, 0, 0},   {0.5288048725, 0, 0}, {0.6, 0, 3},  {1.0, 0, 15},
      {3.0, 2, 8},  {100.5, 7, 9}, {1000.0, 10, 14},     {2147483648.0, 31, 15},
  };
  for (const auto& c : cases) {
    int fine = -1;
    EXPECT_EQ(RiceParameterFromMean(c.mean, &fine), c.k) << c.mean;
    EXPECT_EQ(fine, c.fine) << c.mean;
  }
}

TEST(RiceEstimate, MeanOfMagnitudes) {
  int fine = -1;
  const std::vector<int32_t> zeros(100, 0);
  EXPECT_EQ(EstimateRiceParameter(zeros.data(), 100, &fine), 0);
  EXPECT_EQ(fine, 0);
  EXPECT_EQ(EstimateRiceParameter(zeros.data(), 0, &fine), 0);  // empty run

  const std::vector<int32_t> mixed = {1000, -1000, 999, -1001};  // mean magnitude 1000
  EXPECT_EQ(EstimateRiceParameter(mixed.data(), 4, &fine), 10);
  EXPECT_EQ(fine, 14);

  const std::vector<int32_t> extremes(4096, INT32_MIN);  // |x| = 2^31 needs 64-bit sums
  EXPECT_EQ(EstimateRiceParameter(extremes.data(), 4096, nullptr), 31);
}

// A block whose quarters have the given mean magnitudes (constant values).
std::vector<int32_t> Quarters(int n, std::vector<int32_t> mags) {
  std::vector<int32_t> e(n);
  for (int i = 0; i < n; ++i) e[i] = (i & 1 ? -1 : 1) * mags[i * 4 / n];
  return e;
}

TEST(RiceSubBlocks, CountAndParameters) {
  ResidualParams p;
  // quarters differ: four sub-blocks
  auto e = Quarters(4096, {10, 1000, 100000, 3});
  ChooseRiceParams(e.data(), 4096, 0, 16, p);
  EXPECT_EQ(p.subBlocks, 4);
  EXPECT_EQ(std::vector<int32_t>(p.s, p.s + 4), (std::vector<int32_t>{4, 10, 15, 2}));  // 17 capped

  // 1000 is a multiple of 8: four candidates of 250
  e = Quarters(1000, {10, 1000, 100, 3});
  ChooseRiceParams(e.data(), 1000, 0, 16, p);
  EXPECT_EQ(p.subBlocks, 4);

  // below 512, or not a multiple of 8: one sub-block whatever the residual
  for (int n : {511, 1004, 8}) {
    e = Quarters(n, {10, 1000, 100000, 3});
    ChooseRiceParams(e.data(), n, 0, 16, p);
    EXPECT_EQ(p.subBlocks, 1) << n;
  }

  // equal estimates merge to one sub-block keeping the first candidate's k
  e = Quarters(2048, {1000, 950, 900, 1010});
  ChooseRiceParams(e.data(), 2048, 0, 16, p);
  EXPECT_EQ(p.subBlocks, 1);
  EXPECT_EQ(p.s[0], 10);
}

TEST(RiceSubBlocks, ClampByIntegerResolution) {
  const std::vector<int32_t> e(600, INT32_MAX);
  ResidualParams p;
  ChooseRiceParams(e.data(), 600, 0, 16, p);
  EXPECT_EQ(p.s[0], 15);
  ChooseRiceParams(e.data(), 600, 0, 24, p);
  EXPECT_EQ(p.s[0], 31);
}

TEST(RiceSubBlocks, FirstResidualsAreLeftOut) {
  std::vector<int32_t> e(256, 0);
  e[0] = 1 << 20;  // the first residuals of a random-access block are coded apart
  e[1] = -(1 << 10);  // small enough for the parameters that follow from k[0] = 0
  e[2] = 1 << 9;
  ResidualParams p;
  ChooseRiceParams(e.data(), 256, 3, 16, p);
  EXPECT_EQ(p.s[0], 0);
  ChooseRiceParams(e.data(), 256, 0, 16, p);
  EXPECT_GT(p.s[0], 10);
  ChooseRiceParams(e.data(), 2, 3, 16, p);  // block shorter than its first residuals
  EXPECT_EQ(p.s[0], 0);
}

}  // namespace
