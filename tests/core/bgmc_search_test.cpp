#include "core/bgmc_search.h"

#include <gtest/gtest.h>

#include <random>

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

// Every table, every indexed reduction, every point of the scale: the symbol
// and its entries.
TEST(BgmcSearch, IndexedSearchMatchesTheScanEverywhere) {
  const BgmcSearchIndex& index = BgmcSearch();
  for (unsigned sx = 0; sx < kBgmcFineSteps; ++sx)
    for (unsigned delta = 0; delta < kBgmcIndexedDeltas; ++delta) {
      const uint16_t* cfd = index.Reduced(sx, delta);
      for (uint32_t t = 0; t <= kBgmcScaleMax; ++t) {
        uint32_t below = 0, above = 0;
        const unsigned m = BgmcFindSymbol(cfd, index.start[sx][delta], index.bounds[sx][delta], t, &below, &above);
        const unsigned want = ScanSymbol(BgmcCumFreq[sx], delta, t);
        if (m != want || below != cfd[want] || above != cfd[want - 1])
          FAIL() << "sx " << sx << " delta " << delta << " t " << t << ": " << m << " != " << want;
      }
    }
}

TEST(BgmcSearch, PointsOffTheScaleStayInsideTheTable) {
  const BgmcSearchIndex& index = BgmcSearch();
  for (unsigned sx = 0; sx < kBgmcFineSteps; ++sx)
    for (unsigned delta = 0; delta < kBgmcIndexedDeltas; ++delta) {
      const unsigned symbols = static_cast<unsigned>(BgmcMaxTable[sx] >> delta) + 1;
      for (uint32_t t : {kBgmcScaleMax + 1, 0x12345u, 0xFFFFFFFFu}) {
        uint32_t below, above;
        const uint16_t* cfd = index.Reduced(sx, delta);
        const unsigned m = BgmcFindSymbol(cfd, index.start[sx][delta], index.bounds[sx][delta], t, &below, &above);
        EXPECT_GE(m, 1u);
        EXPECT_LE(m, symbols);
      }
    }
}

// Every width and renormalisation the decoder can meet, the interval's ends
// and random offsets inside it, code bits of every kind: the estimate is
// never above the divided point and at most 6 below it.
TEST(BgmcSearch, NextPointIsTheDivisionOrAtMostSixBelow) {
  const BgmcSearchIndex& index = BgmcSearch();
  std::mt19937 rng(11);
  for (uint32_t width = 4; width <= (1u << 18); ++width) {
    const BgmcInverse inverse = BgmcInverseOf(width, index.inverse);
    for (unsigned shift = 0; shift <= 16; ++shift) {
      const uint64_t range = uint64_t{width} << shift;
      if (range <= (1u << 16)) continue;
      if (range > (1u << 18)) break;
      const uint32_t insides[4] = {0, width - 1, width / 2, static_cast<uint32_t>(rng() % width)};
      const uint32_t codes[3] = {0, 0xFFFF, static_cast<uint32_t>(rng() & 0xFFFF)};
      for (uint32_t inside : insides)
        for (uint32_t code : codes) {
          const uint64_t offset = (uint64_t{inside} << shift) | (code >> (16 - shift));
          const uint32_t t = static_cast<uint32_t>(((offset << 14) | 0x3FFF) / range);
          const BgmcPoint point = BgmcNextPoint(inside, code, inverse);
          const uint32_t u = point.t;
          if (point.bucket != BgmcBucketOf(u)) FAIL() << "bucket of " << u << ": " << point.bucket;
          if (u > t || u + 6 < t)
            FAIL() << "width " << width << " shift " << shift << " inside " << inside << " code " << code << ": "
                   << u << " vs " << t;
        }
    }
  }
}

}  // namespace
