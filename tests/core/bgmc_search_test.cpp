#include "core/bgmc_search.h"

#include <gtest/gtest.h>

#include "core/bgmc_tables.h"

namespace {

// The definition: the first multiple m << delta (m >= 1) whose entry is at or
// below t, scanned in steps of 2^delta over the full table (its last entry,
// 0, is such a multiple).
unsigned ScanSymbol(const uint16_t* cf, unsigned delta, uint32_t t) {
  unsigned e = 1u << delta;
  while (cf[e] > t) e += 1u << delta;
  return e >> delta;
}

TEST(BgmcSearch, ReducedTablesAreEveryStepOfTheFullOnes) {
  const BgmcSearchIndex& index = BgmcSearch();
  for (unsigned sx = 0; sx < kBgmcFineSteps; ++sx)
    for (unsigned delta = 0; delta <= kBgmcMaxDelta; ++delta) {
      const uint16_t* cfd = index.Reduced(sx, delta);
      const unsigned symbols = static_cast<unsigned>(BgmcMaxTable[sx] >> delta) + 1;
      for (unsigned m = 0; m <= symbols; ++m)
        ASSERT_EQ(cfd[m], BgmcCumFreq[sx][m << delta]) << sx << "," << delta << "," << m;
      EXPECT_EQ(cfd[symbols], 0) << sx << "," << delta;
    }
}

// Every table, every reduction, every point of the scale.
TEST(BgmcSearch, IndexedSearchMatchesTheScanEverywhere) {
  const BgmcSearchIndex& index = BgmcSearch();
  for (unsigned sx = 0; sx < kBgmcFineSteps; ++sx)
    for (unsigned delta = 0; delta <= kBgmcMaxDelta; ++delta) {
      const uint16_t* cfd = index.Reduced(sx, delta);
      for (uint32_t t = 0; t <= kBgmcScaleMax; ++t) {
        const unsigned m = BgmcFindSymbol(cfd, index.start[sx], delta, t);
        const unsigned want = ScanSymbol(BgmcCumFreq[sx], delta, t);
        if (m != want) FAIL() << "sx " << sx << " delta " << delta << " t " << t << ": " << m << " != " << want;
      }
    }
}

TEST(BgmcSearch, PointsOffTheScaleStayInsideTheTable) {
  const BgmcSearchIndex& index = BgmcSearch();
  for (unsigned sx = 0; sx < kBgmcFineSteps; ++sx)
    for (unsigned delta = 0; delta <= kBgmcMaxDelta; ++delta) {
      const unsigned symbols = static_cast<unsigned>(BgmcMaxTable[sx] >> delta) + 1;
      for (uint32_t t : {kBgmcScaleMax + 1, 0x12345u, 0xFFFFFFFFu}) {
        const unsigned m = BgmcFindSymbol(index.Reduced(sx, delta), index.start[sx], delta, t);
        EXPECT_GE(m, 1u);
        EXPECT_LE(m, symbols);
      }
    }
}

}  // namespace
