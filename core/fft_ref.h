#pragma once

// The autocorrelation through the FFT as first written: a radix-2 complex FFT
// of half the size with its bit-reversal swaps (at the sizes 3 * 2^b three of
// them on copies and a radix-3 pass), the split into the real spectrum, the
// power spectrum, and the way back, each a pass of its own over the whole
// array. Slow and plain; the fast FftAutocorrelator (core/autocorrelation.h)
// must give the same bits.
//
// R[0..K] of the n values at w, as FftAutocorrelator::Autocorrelate computes
// it (M = the smallest 2^a, at least 4, or 3 * 2^b, at least 12, at or above
// n + K).
void FftAutocorrelateRef(const double* w, int n, int K, double* R);
