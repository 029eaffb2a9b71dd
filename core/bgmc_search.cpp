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

BgmcSearchIndex Build() {
  BgmcSearchIndex index{};
  int at = 0;
  for (int sx = 0; sx < kBgmcFineSteps; ++sx) {
    const uint16_t* cf = BgmcCumFreq[sx];
    const int entries = BgmcMaxTable[sx] + 2;
    BuildStarts(cf, entries, index.start[sx]);
    for (int b = 0; b < kBgmcBuckets; ++b) {
      const int f = index.start[sx][b] + 1;
      index.bounds[sx][b] = static_cast<uint32_t>(cf[f - 1]) << 16 | cf[f];
    }
    for (int delta = 0; delta <= kBgmcMaxDelta; ++delta) {
      index.reducedAt[sx][delta] = static_cast<uint16_t>(at);
      for (int i = 0; i < entries; i += 1 << delta) index.reduced[at++] = cf[i];
    }
  }
  return index;
}

}  // namespace

const BgmcSearchIndex& BgmcSearch() {
  static const BgmcSearchIndex index = Build();
  return index;
}
