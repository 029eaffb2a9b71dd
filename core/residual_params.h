#pragma once
#include <cstdint>

// Sub-block division and code parameters of one normal block's residual.
// Rice: sub-block i uses k = s[i] (sx unused). BGMC: s[i] and the fine part
// sx[i] (0..15), combined in the stream as 16 s + sx.
struct ResidualParams {
  int subBlocks = 1;
  int32_t s[8] = {};
  int32_t sx[8] = {};
};

// Rice mode: 4 candidate sub-blocks when n is at least 512 and a multiple of
// 8, else 1. k is estimated per candidate sub-block (sub-block 0 over
// e[first .. n/4 - 1], first being the count of first residuals of a
// random-access block, else 0), capped at 15 when intResolution is at most 16
// and at 31 otherwise. When all k are equal the block has one sub-block, with
// k from the first candidate. In a random-access block (first of 2 or 3)
// k[0] is then raised, where needed, until the codes of e[1] and e[2], whose
// parameters follow from it, have prefixes of at most 1024 bits.
void ChooseRiceParams(const int32_t* e, int n, int first, int intResolution, ResidualParams& p);

// BGMC mode: 8 candidate sub-blocks when n is at least 512 and a multiple of
// 8, else 1; (s, sx) estimated per sub-block (sub-block 0 after the first
// values), capped at (15, 15) for intResolution at most 16 or (31, 15) above.
// Pairs of neighbours are merged while the sum of their differences of
// 16 s + sx is at most 3 (S / 2) - 3; after a merge the parameters are
// estimated again for the final sub-blocks. Every combined value is finally
// limited to 255 when resolution is at most 16 and to 511 above, so it fits
// the 8- or 9-bit field of the block syntax. s[0] is then raised for the
// first residuals of a random-access block as in Rice mode.
void ChooseBgmcParams(const int32_t* e, int n, int first, int intResolution, int resolution,
                      ResidualParams& p);
