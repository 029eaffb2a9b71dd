#include "core/bgmc_search.h"

namespace {

// f(t) for t = the last point of every bucket, walking t down the scale and
// the entry index up the table together.
void BuildStarts(const uint16_t* cf, int entries, uint8_t* start) {
  int i = 1;
  for (int b = kBgmcBuckets - 1; b >= 0; --b) {
    const uint32_t t = static_cast<uint32_t>((b + 1) * kBgmcBucketWidth - 1);
    while (i < entries - 1 && cf[i] > t) ++i;
    start[b] = static_cast<uint8_t>(i - 1);
  }
}

// Fills a zeroed index (too large for a thread's stack, so built in place).
bool Build(BgmcSearchIndex& index) {
  for (uint32_t i = 0; i < kBgmcInverseEntries; ++i) index.inverse[i] = BgmcInverseEntry(kBgmcInverseEntries + i);
  int at = 0;
  for (int sx = 0; sx < kBgmcFineSteps; ++sx) {
    const uint16_t* cf = BgmcCumFreq[sx];
    const int entries = BgmcMaxTable[sx] + 2;
    uint8_t start[kBgmcBuckets];
    BuildStarts(cf, entries, start);
    for (int delta = 0; delta <= kBgmcMaxDelta; ++delta) {
      index.reducedAt[sx][delta] = static_cast<uint16_t>(at);
      const uint16_t* cfd = index.reduced + at;
      for (int i = 0; i < entries; i += 1 << delta) index.reduced[at++] = cf[i];
      if (delta >= kBgmcIndexedDeltas) continue;
      // f(t) >= f(t') for t <= t', so m = ceil(f / 2^delta) keeps that order
      for (int b = 0; b < kBgmcBuckets; ++b) {
        const int m = (start[b] + (1 << delta)) >> delta;
        index.start[sx][delta][b] = static_cast<uint8_t>(m - 1);
        index.bounds[sx][delta][b] = static_cast<uint32_t>(cfd[m - 1]) << 16 | cfd[m];
      }
    }
  }
  return true;
}

}  // namespace

const BgmcSearchIndex& BgmcSearch() {
  static BgmcSearchIndex index;  // zero-initialised
  static const bool built = Build(index);
  (void)built;
  return index;
}
