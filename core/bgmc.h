#pragma once
#include <cstdint>

#include "core/bit_reader.h"
#include "core/bit_writer.h"

// Block Gilbert-Moore coding of a block's residual.
//
// Each value x of sub-block j is split into a most significant part
// h = x >> k[j], coded as a folded symbol by an 18-bit arithmetic coder with
// the table BgmcCumFreq[sx[j]], and k[j] low bits sent plainly. Parts outside
// the table's alphabet are coded as the escape symbol plus a Rice-coded tail.
// All symbols of the block come first (first pass), then the low bits and
// tails (second pass).
//
// Sub-block j of S covers e[j L .. (j + 1) L - 1] with L = n / S, sub-block 0
// starting at e[first] instead (the first residuals of a random-access block
// are Rice-coded before it); when S does not divide n the last sub-block takes
// the remainder. s is clamped to 0..31 and sx to 0..15, S to 1..8.

// B = clamp(floor((ceil(log2 n) - 3) / 2), 0, 5), ceil(log2 n) taken as at least 1.
int BgmcB(int n);

// Parameters of one sub-block derived from (s, sx) and B.
struct BgmcSubBlock {
  unsigned s = 0;       // Rice parameter of the escape tails
  unsigned sx = 0;      // table number
  unsigned k = 0;       // low bits sent plainly: s - B, or 0 when s < B
  unsigned delta = 0;   // alphabet reduction: 5 - s + k
  int32_t max = 0;      // in-range symbols: BgmcMaxTable[sx] >> delta
  int32_t esc = 0;      // position of the escape symbol
  int32_t half = 0;     // (max + 1) / 2: |h| bound of the in-range parts
};
BgmcSubBlock BgmcDerive(int32_t s, int32_t sx, int B);

// Index range [*begin, *end) of sub-block j (S already clamped to 1..8).
inline void BgmcSubBlockRange(int j, int S, int n, int first, int* begin, int* end) {
  const int L = n / S;
  *begin = j * L < first ? first : j * L;
  *end = j == S - 1 ? n : (j + 1) * L;
  if (*end < *begin) *end = *begin;
}

// Codes e[first .. n-1]; returns the bits written.
uint64_t BgmcEncodeBlock(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                         BitWriter& w);

// The bits BgmcEncodeBlock writes for the same arguments, counted by running
// the coder's interval arithmetic without emitting anything (one bit per
// renormalisation step): the exact size of a candidate block that may be
// thrown away.
uint64_t BgmcBlockBits(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S);

// Decodes into e[first .. n-1]; returns the bits read. Safe on damaged input:
// table look-ups stay in range and every loop is bounded. The first pass
// reads the arithmetic code with the decoder's 16-bit look-ahead taken from a
// peek, so the reader ends the first pass exactly where the encoder's
// termination ended (the same as stepping back 16 bits) and never runs ahead
// of the data.
uint64_t BgmcDecodeBlock(int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                         BitReader& r);

// Plain versions (one bit at a time, linear symbol search, the decoder reading
// 16 bits ahead and stepping back), kept as the reference for the fast coders.
// The reference decoder needs 16 readable bits past the block's first pass.
uint64_t BgmcEncodeBlockRef(const int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                            BitWriter& w);
uint64_t BgmcDecodeBlockRef(int32_t* e, int first, const int32_t* s, const int32_t* sx, int n, int S,
                            BitReader& r);
