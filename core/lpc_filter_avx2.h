#pragma once
#include <cstdint>

// AVX2 versions of the prediction filters of core/lpc_filter.h (the residual
// for orders 1 .. kMaxPredictionOrder, orders up to 12 in
// core/lpc_residual_short.cpp; synthesis for orders 8
// .. kMaxPredictionOrder), eight samples at a time. Each one does the samples
// [0, done) and returns done, a multiple of 8 (n rounded down), or 0 without
// doing anything for other orders or where AVX2 is not in use (another
// processor, a build without it, or a test that forces another variant,
// core/isa.h); the caller does the rest with the portable filters.

// Residual e[0 .. done-1] of x. Where the long orders' sums are made in
// doubles (core/lpc_residual_long.h), done is n.
int ComputeResidualAvx2(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e);

// Synthesis in place.
int SynthesizeLongAvx2(int32_t* x, int n, int P, const int32_t* cof);
