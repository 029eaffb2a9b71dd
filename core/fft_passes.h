#pragma once
#include <cstdint>

// The passes of the complex transform behind RealFft (core/fft.h). Twiddles
// and bit reversal are RealFft's tables.

// Every radix-2 stage over h complex entries at z already in bit-reversed
// order (inverse: the conjugate twiddles, no scaling). Only the outputs
// below keep are needed (h for all).
void FftStages(double* z, int h, bool inverse, const double* twiddles, int keep);

// The forward transform's last pass over h = 3q entries, in place: the
// thirds of z hold the transforms of the entries 3j + r; w the radix-3
// twiddles of q.
void FftRadix3Forward(double* z, int q, const double* w);

// The inverse transform's first pass over h = 3q entries in natural order at
// z, into the thirds of out at the bit-reversed positions rev[k] >> shift.
void FftRadix3Inverse(const double* z, double* out, int q, const double* w, const uint32_t* rev, int shift);
