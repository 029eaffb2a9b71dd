#include "core/residual_params.h"
#include "core/rice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A magnitude whose estimate is the combined value c = 16 s + sx (the middle
// of its interval of 16 log2(1.386 m) + 8).
int32_t MagnitudeFor(int c) { return static_cast<int32_t>(std::lround(std::exp2((c - 7.5) / 16.0) / 1.386)); }

int Combined(const int32_t* e, int count) {
  int fine = 0;
  const int s = EstimateRiceParameter(e, count, &fine);
  return 16 * s + fine;
}

// 4096 values in eight runs of 512 with the given combined estimates.
std::vector<int32_t> Runs(const std::vector<int>& c) {
  std::vector<int32_t> e(4096);
  for (int i = 0; i < 4096; ++i) e[i] = (i & 1 ? -1 : 1) * MagnitudeFor(c[i / 512]);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(Combined(&e[512 * j], 512), c[j]);
  return e;
}

TEST(BgmcParams, MergeRule) {
  struct Case {
    std::vector<int> c;
    int S;
  } cases[] = {
      {{100, 100, 100, 100, 100, 100, 100, 100}, 1},  // all equal: one sub-block
      {{100, 103, 100, 103, 100, 103, 100, 102}, 8},  // D = 11 > 9
      {{100, 103, 100, 103, 100, 103, 100, 100}, 2},  // D = 9 -> 102 102 102 100 (D 2) -> 102 101
      {{100, 101, 110, 111, 100, 101, 110, 111}, 4},  // -> 101 111 101 111: D = 20 > 3
      {{150, 150, 150, 150, 151, 151, 151, 151}, 2},  // -> 150 150 151 151 -> 150 151
  };
  for (const auto& cs : cases) {
    const std::vector<int32_t> e = Runs(cs.c);
    ResidualParams p;
    ChooseBgmcParams(e.data(), 4096, 0, 16, 16, p);
    EXPECT_EQ(p.subBlocks, cs.S) << cs.c[1] << " " << cs.c[7];
    // after a merge the parameters are estimated again over the final sub-blocks
    const int L = 4096 / p.subBlocks;
    for (int j = 0; j < p.subBlocks; ++j)
      EXPECT_EQ(16 * p.s[j] + p.sx[j], Combined(&e[L * j], L)) << j;
  }
}

TEST(BgmcParams, CandidatesAndFirstValues) {
  std::vector<int32_t> e(1004, 0);  // 1000, a multiple of 8: eight candidates of 125
  for (int i = 500; i < 1004; ++i) e[i] = 5000;
  ResidualParams p;
  ChooseBgmcParams(e.data(), 1000, 0, 16, 16, p);
  EXPECT_EQ(p.subBlocks, 2);
  for (int n : {511, 1004}) {
    ChooseBgmcParams(e.data(), n, 0, 16, 16, p);
    EXPECT_EQ(p.subBlocks, 1) << n;
  }
  // the first values of a random-access block are left out of sub-block 0
  std::vector<int32_t> ra(64, 1);
  ra[0] = 1 << 24;
  ChooseBgmcParams(ra.data(), 64, 1, 16, 16, p);
  EXPECT_EQ(16 * p.s[0] + p.sx[0], Combined(&ra[1], 63));
}

TEST(BgmcParams, Limits) {
  const std::vector<int32_t> huge(4096, INT32_MIN);
  ResidualParams p;
  ChooseBgmcParams(huge.data(), 4096, 0, 16, 16, p);
  EXPECT_EQ(p.subBlocks, 1);
  EXPECT_EQ(p.s[0], 15);
  EXPECT_EQ(p.sx[0], 15);
  ChooseBgmcParams(huge.data(), 4096, 0, 24, 24, p);
  EXPECT_EQ(p.s[0], 31);
  EXPECT_EQ(p.sx[0], 15);

  // a merge re-estimates; the re-estimated values obey the same limits
  std::vector<int32_t> e(4096, 1 << 20);
  for (int i = 0; i < 4096; i += 2) e[i] = -(1 << 20);
  ChooseBgmcParams(e.data(), 4096, 0, 16, 16, p);
  EXPECT_EQ(p.subBlocks, 1);
  EXPECT_EQ(16 * p.s[0] + p.sx[0], 255);
}

}  // namespace
