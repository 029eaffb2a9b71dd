#pragma once

// Correlations of two signals at a run of lags, for the lag searches of
// long-term and multi-channel prediction:
//   c[k] = sum over i = 0 .. n-1-lag of a[i] * b[i + lag],  lag = first + k,
// for k = 0 .. count-1 (0 for a lag of n or more). Each sum starts at 0.0
// and adds its products in increasing i, so every version gives the same
// bits, and the same as a loop that does just that for one lag.
//
// b must be followed by kCorrelationPad readable zeros (b[n] .. b[n +
// kCorrelationPad - 1]); first >= 0, n >= 0.
constexpr int kCorrelationPad = 31;

// Many lags at once (vector code across the lags, each lag's sum still in
// order).
void CrossCorrelations(const double* a, const double* b, int n, int first, int count, double* c);

// Plain version: one lag after the other. Reads nothing past b[n - 1].
void CrossCorrelationsRef(const double* a, const double* b, int n, int first, int count, double* c);
