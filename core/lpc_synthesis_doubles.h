#pragma once
#include <cstdint>

// Long-order synthesis (core/lpc_filter.h) with the sums made in doubles,
// exactly, where the x86-64-v3 variant is in use. The coefficients give a
// bound on the samples under which every product and partial sum of a
// prediction is an integer below 2^53; while the history and every new
// sample stay under it, the doubles give the prediction itself. Works in
// batches of 8 and stops at the first batch with a sample at or above the
// bound, before writing anything of it: returns done, the samples [0, done)
// synthesized (a multiple of 8), and the residual of the rest still in place
// for the integer filters. Returns 0 without doing anything for orders below
// 8 or above kMaxPredictionOrder, for a history outside the bound, or where
// the variant is not in use.
int SynthesizeLongDoubles(int32_t* x, int n, int P, const int32_t* cof);
