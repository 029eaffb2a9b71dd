#pragma once
#include <cstdint>

#include "core/bgmc_tables.h"

// Symbol search of the BGMC decoder.
//
// The decoder turns its code value into a point t of the cumulative frequency
// scale (0..16383) and needs the symbol whose interval holds t: with table cf
// and reduction delta, m - 1 for the smallest m >= 1 with cf[m << delta] <= t.
// The tables are kept reduced, cfd[m] = cf[m << delta], so that the symbol's
// bounds cfd[m - 1] and cfd[m] are neighbours. m is found from a bucket index
// over t: for each table, each reduction the decoder searches this way and
// each run of kBgmcBucketWidth values of t, the m of the run's largest t,
// which is never above the m of any t of the run, with its two table entries,
// so that the common case needs a single load. A short forward scan over the
// reduced table (usually none) finishes the search. The alphabets of the
// larger reductions are small enough to be scanned from the start.

constexpr int kBgmcScaleBits = 14;
constexpr uint32_t kBgmcScaleMax = (1u << kBgmcScaleBits) - 1;  // largest point t
constexpr int kBgmcBucketShift = 4;
constexpr int kBgmcBucketWidth = 1 << kBgmcBucketShift;
constexpr int kBgmcBuckets = (kBgmcScaleMax + 1) >> kBgmcBucketShift;
// Reductions with a bucket index: from 4 on, every alphabet has at most 15
// in-range symbols (255 >> 4).
constexpr int kBgmcIndexedDeltas = 4;
// Room for every reduced table: at most twice the largest table per sx.
constexpr int kBgmcReducedRoom = kBgmcFineSteps * 2 * 257;

struct BgmcSearchIndex {
  // The reduced tables (BgmcMaxTable[sx] >> delta) + 2 entries each, from 16384 to 0.
  uint16_t reduced[kBgmcReducedRoom];
  uint16_t reducedAt[kBgmcFineSteps][kBgmcMaxDelta + 1];

  // For table sx, reduction delta < kBgmcIndexedDeltas and bucket b: m - 1
  // for m of the bucket's last point (0..255), and the bounds of that m,
  // cfd[m - 1] << 16 | cfd[m].
  uint8_t start[kBgmcFineSteps][kBgmcIndexedDeltas][kBgmcBuckets];
  uint32_t bounds[kBgmcFineSteps][kBgmcIndexedDeltas][kBgmcBuckets];

  const uint16_t* Reduced(unsigned sx, unsigned delta) const { return reduced + reducedAt[sx][delta]; }
};

// The index of the tables in BgmcCumFreq, built on first use.
const BgmcSearchIndex& BgmcSearch();

// m (1..max + 1) for point t and reduced table cfd = Reduced(sx, delta),
// with start = start[sx][delta] and bounds = bounds[sx][delta], and its table
// entries cfd[m] (*below) and cfd[m - 1] (*above), both taken from the
// bucket's bounds unless the scan has to move on. The scan stops at the
// table's last entry (0) at the latest. The decoder's t is below 2^14 by its
// arithmetic; the mask only keeps the index in range whatever the caller
// passes.
inline unsigned BgmcFindSymbol(const uint16_t* cfd, const uint8_t* start, const uint32_t* bounds, uint32_t t,
                               uint32_t* below, uint32_t* above) {
  t &= kBgmcScaleMax;
  const uint32_t b = t >> kBgmcBucketShift;
  const uint32_t pair = bounds[b];
  unsigned m = start[b] + 1u;
  *below = pair & 0xFFFFu;
  *above = pair >> 16;
  if (*below > t) {
    while (cfd[m] > t) ++m;
    *below = cfd[m];
    *above = cfd[m - 1];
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
