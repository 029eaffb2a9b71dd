#pragma once
#include <cstdint>

#include "core/bgmc_tables.h"

// Symbol search of the BGMC decoder.
//
// The decoder turns its code value into a point t of the cumulative frequency
// scale (0..16383) and needs the symbol whose interval holds t: with table cf
// and reduction delta, m - 1 for the smallest m >= 1 with cf[m << delta] <= t.
// The tables are kept reduced, cfd[m] = cf[m << delta], so that the symbol's
// bounds cfd[m - 1] and cfd[m] are neighbours. As cf decreases, m is
// ceil(f / 2^delta) for f the smallest index i >= 1 with cf[i] <= t, which
// does not depend on delta; f is found from a bucket index over t: for each
// table and each run of kBgmcBucketWidth values of t, the f of the run's
// largest t, which is never above the f of any t of the run. A short forward
// scan over the reduced table (usually none) finishes the search. For the
// unreduced tables, which long blocks use, the index also keeps the start
// entry's two table entries, so that the common case needs a single load.

constexpr int kBgmcScaleBits = 14;
constexpr uint32_t kBgmcScaleMax = (1u << kBgmcScaleBits) - 1;  // largest point t
constexpr int kBgmcBucketShift = 4;
constexpr int kBgmcBucketWidth = 1 << kBgmcBucketShift;
constexpr int kBgmcBuckets = (kBgmcScaleMax + 1) >> kBgmcBucketShift;
// Room for every reduced table: at most twice the largest table per sx.
constexpr int kBgmcReducedRoom = kBgmcFineSteps * 2 * 257;

struct BgmcSearchIndex {
  // start[sx][b] + 1 = f((b + 1) * kBgmcBucketWidth - 1) for table sx: 1..256
  uint8_t start[kBgmcFineSteps][kBgmcBuckets];
  // The reduced tables (BgmcMaxTable[sx] >> delta) + 2 entries each, from 16384 to 0.
  uint16_t reduced[kBgmcReducedRoom];
  uint16_t reducedAt[kBgmcFineSteps][kBgmcMaxDelta + 1];

  // For the unreduced tables (delta 0), the bounds of the start entry f of
  // every bucket, cf[f - 1] << 16 | cf[f], so that one load gives both.
  uint32_t bounds[kBgmcFineSteps][kBgmcBuckets];

  const uint16_t* Reduced(unsigned sx, unsigned delta) const { return reduced + reducedAt[sx][delta]; }
};

// The index of the tables in BgmcCumFreq, built on first use.
const BgmcSearchIndex& BgmcSearch();

// m (1..max + 1) for point t, with cfd = Reduced(sx, delta) and start =
// start[sx]. The scan stops at the reduced table's last entry (0) at the
// latest. The decoder's t is below 2^14 by its arithmetic; the mask only
// keeps the index in range whatever the caller passes.
inline unsigned BgmcFindSymbol(const uint16_t* cfd, const uint8_t* start, unsigned delta, uint32_t t) {
  t &= kBgmcScaleMax;
  unsigned m = (start[t >> kBgmcBucketShift] + (1u << delta)) >> delta;
  while (cfd[m] > t) ++m;
  return m;
}

// The same search for an unreduced table (delta 0) with start = start[sx],
// bounds = bounds[sx] and cf = BgmcCumFreq[sx]: returns m and its table
// entries cf[m] (*below) and cf[m - 1] (*above), both taken from the bucket's
// bounds unless the scan has to move on.
inline unsigned BgmcFindUnreduced(const uint16_t* cf, const uint8_t* start, const uint32_t* bounds, uint32_t t,
                                  uint32_t* below, uint32_t* above) {
  t &= kBgmcScaleMax;
  const uint32_t b = t >> kBgmcBucketShift;
  const uint32_t pair = bounds[b];
  unsigned m = start[b] + 1u;
  *below = pair & 0xFFFFu;
  *above = pair >> 16;
  if (*below > t) {
    while (cf[m] > t) ++m;
    *below = cf[m];
    *above = cf[m - 1];
  }
  return m;
}

// The point t = ((offset << 14) | 0x3FFF) / range of the decoder without the
// division: for range = width << shift and offset < range,
//   BgmcPointEstimate(offset, BgmcReciprocal(width), shift)
// is at most t and at least t - 2. The reciprocal floor(2^40 / width) is
// short of 2^40 / width by less than one part in 2^22 (width < 2^18), which
// with offset < 2^18 costs less than 1/256; the estimate also leaves out
// (2^14 - 1) / range < 1. width is 4 .. 2^18 and range 2^16 + 1 .. 2^18.
constexpr int kBgmcReciprocalBits = 40;

inline uint64_t BgmcReciprocal(uint32_t width) { return (uint64_t{1} << kBgmcReciprocalBits) / width; }

inline uint32_t BgmcPointEstimate(uint32_t offset, uint64_t reciprocal, unsigned shift) {
  // offset < 2^18 and reciprocal <= 2^38: the product fits 64 bits
  return static_cast<uint32_t>((uint64_t{offset} * reciprocal) >> (kBgmcReciprocalBits - kBgmcScaleBits + shift));
}
