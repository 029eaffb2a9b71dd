#pragma once
#include <cstdint>

// Least-squares weights of a slave residual s from its master residual m
// (n samples each, double precision, solved with CholeskySolve), quantised to
// MccWeightTable indices. A singular system gives index 16 (weight 0).

// Three-tap: s[i] ~ w0 m[i-1] + w1 m[i] + w2 m[i+1] over i = 1..n-2.
void MccWeights3(const int32_t* m, const int32_t* s, int n, int32_t index[3]);

// Six-tap with lag: the three taps above and m[i+lag-1], m[i+lag],
// m[i+lag+1], over the range MccRangeFor(n, lag).
void MccWeights6(const int32_t* m, const int32_t* s, int n, int lag, int32_t index[6]);

// Index of weight w: w is limited to -1.5..1.6, then 16 - floor(10 w + 0.5)
// for w > 0 and 16 + floor(10 |w| + 0.5) otherwise (1.6 -> 0, -1.5 -> 31,
// |w| < 0.05 -> 16). A weight that is not a number gives 16.
int32_t MccQuantiseWeight(double w);
