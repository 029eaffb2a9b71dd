#pragma once
#include <cstdint>

// AVX2 residual filter for the short orders 1 .. kShortResidualOrder (the
// default order among them), one unrolled kernel per order. Same contract as
// ComputeResidualAvx2 (core/lpc_filter_avx2.h): does the samples [0, done),
// done = n rounded down to a multiple of 8, and returns done; 0 for other
// orders or where AVX2 is not in use. Where the x86-64-v3 variant is in use
// and the samples are narrow enough, the sums are made in doubles, exactly.
constexpr int kShortResidualOrder = 12;

int ComputeResidualShortAvx2(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e);
