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

// Bits below the leading one of a width that select its inverse
// (BgmcInverseOf below).
constexpr int kBgmcInverseBits = 12;
constexpr int kBgmcInverseEntries = 1 << kBgmcInverseBits;

struct BgmcSearchIndex {
  // The reduced tables (BgmcMaxTable[sx] >> delta) + 2 entries each, from 16384 to 0.
  uint16_t reduced[kBgmcReducedRoom];
  uint16_t reducedAt[kBgmcFineSteps][kBgmcMaxDelta + 1];

  // For table sx, reduction delta < kBgmcIndexedDeltas and bucket b: m - 1
  // for m of the bucket's last point (0..255), and the bounds of that m,
  // cfd[m - 1] << 16 | cfd[m].
  uint8_t start[kBgmcFineSteps][kBgmcIndexedDeltas][kBgmcBuckets];
  uint32_t bounds[kBgmcFineSteps][kBgmcIndexedDeltas][kBgmcBuckets];

  // The inverses of the decoder's widths (BgmcInverseOf below).
  uint16_t inverse[kBgmcInverseEntries];

  const uint16_t* Reduced(unsigned sx, unsigned delta) const { return reduced + reducedAt[sx][delta]; }
};

// The index of the tables in BgmcCumFreq, built on first use.
const BgmcSearchIndex& BgmcSearch();

// m (1..max + 1) for point t and reduced table cfd = Reduced(sx, delta),
// with start = start[sx][delta] and bounds = bounds[sx][delta], and its table
// entries cfd[m] (*below) and cfd[m - 1] (*above), both taken from the
// bucket's bounds unless the scan has to move on. The scan stops at the
// table's last entry (0) at the latest. The decoder's t is below 2^14 by its
// arithmetic; the bucket's mask only keeps the index in range whatever the
// caller passes.
// b: t's bucket, (t >> kBgmcBucketShift) masked to the index's range.
inline unsigned BgmcFindSymbol(const uint16_t* cfd, const uint8_t* start, const uint32_t* bounds, uint32_t t,
                               uint32_t b, uint32_t* below, uint32_t* above) {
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

inline uint32_t BgmcBucketOf(uint32_t t) { return (t >> kBgmcBucketShift) & (kBgmcBuckets - 1); }

inline unsigned BgmcFindSymbol(const uint16_t* cfd, const uint8_t* start, const uint32_t* bounds, uint32_t t,
                               uint32_t* below, uint32_t* above) {
  return BgmcFindSymbol(cfd, start, bounds, t, BgmcBucketOf(t), below, above);
}

// The point t = ((offset << 14) | 0x3FFF) / range of the next symbol without
// a division, and without waiting for the renormalisation: the symbol just
// decoded leaves the offset `inside` (< width) within its interval, and the
// renormalisation by s steps makes the offset inside 2^s + (the next s code
// bits) and range = width 2^s. With c the next 16 code bits (s <= 16),
//   u = (inside 2^16 + c) f >> (f's shift + 16)
// where f is the inverse of the width from BgmcInverseOf, is at most t and
// at least t - 6, whatever s is: (inside 2^16 + c) 2^(s - 16) is below
// offset + 1, and f 2^-(its shift) below 2^14 / width, so u times range is
// below (offset + 1) 2^14: at most offset 2^14 + 0x3FFF. The inverse comes from a
// table over the width's 12 bits below its leading one: with 2^e the weight
// of the last of them (e < 0 for widths below 2^12, whose bits are then all
// kept), width lies in [top 2^e, (top + 1) 2^e) for top = 2^12 .. 2^13 - 1,
// and the factor floor(2^28 / (top + 1)) < 2^16 is 2^(28 + e) / width less
// at most one part in 2^12 (the bucket) and one in 2^15 (the floor): with t
// below 2^14 that costs at most 4.5, and leaving out 0x3FFF / range and the
// code bits past s less than 1 more. A table look-up and a product instead
// of a division that the next symbol's search waits for. width is 4 .. 2^18.

// inverse[top - 2^12] for top = 2^12 .. 2^13 - 1.
inline uint16_t BgmcInverseEntry(uint32_t top) {
  return static_cast<uint16_t>((uint32_t{1} << (2 * kBgmcInverseBits + 4)) / (top + 1));
}

struct BgmcInverse {
  uint32_t factor;
  unsigned shift;  // 14 + e: f / 2^shift is about 2^14 / width
};

// width >= 1.
inline BgmcInverse BgmcInverseOf(uint32_t width, const uint16_t* inverse) {
  const unsigned lz = static_cast<unsigned>(__builtin_clz(width));
  // as a 64-bit index, so that the offset of the table's start joins the load
  const uint64_t top = (width << lz) >> (31 - kBgmcInverseBits);
  // e = 31 - lz - 12
  return {inverse[top - kBgmcInverseEntries], static_cast<unsigned>(kBgmcInverseBits + 21) - lz};
}

// The point u and its bucket (BgmcBucketOf(u)), both shifted from the one
// product so that the bucket's load need not wait for another shift.
struct BgmcPoint {
  uint32_t t, bucket;
};

// inside < 2^18, code < 2^16.
inline BgmcPoint BgmcNextPoint(uint32_t inside, uint32_t code, BgmcInverse inverse) {
  // (inside 2^16 + code) < 2^34 and factor < 2^16: the product fits 64 bits
  const uint64_t scaled = ((uint64_t{inside} << 16) + code) * inverse.factor;
  const unsigned shift = inverse.shift + 16;
  return {static_cast<uint32_t>(scaled >> shift),
          static_cast<uint32_t>(scaled >> (shift + kBgmcBucketShift)) & (kBgmcBuckets - 1)};
}
