#pragma once
#include <cstdint>

// AVX2 parts of the FFT (core/fft.cpp, core/fft_passes.cpp), the same operations as the portable
// loops there, so the same bits.

// Stages len and 2 len of the complex transform over h entries at z (the
// twiddles of the two stages in w1 and w2, sign -1 for the inverse). Only
// called from the AVX2 variant of the stages.
void FftStagePairAvx2(double* z, int h, int len, const double* w1, const double* w2, double sign);

// Stages 2 and 4 over h entries (h a multiple of 4), w4 the twiddles of
// stage 4. Only called from the AVX2 variant of the stages.
void FftFirstStagesAvx2(double* z, int h, const double* w4, double sign);

// The fused split, power spectrum and unsplit of RealFft::PowerAutocorrelation
// for the pairs k, h - k from k = 1 on, four values of k at a time, from the
// transform a into b at the bit-reversed positions reversed[.] >> shift, w the
// twiddles of the real size; where reversed is null, at k (and b may be a).
// Returns the first k left to the caller: 1 where AVX2 is not in use.
int FftPowerPairsAvx2(const double* a, double* b, const double* w, const uint32_t* reversed, int shift, int h);

// The radix-3 passes of the sizes 3 * 2^b (FftRadix3Forward, FftRadix3Inverse in
// core/fft_passes.cpp), two entries at a time. Return the first k left to the
// caller: 0 where AVX2 is not in use.
int FftRadix3ForwardAvx2(double* z, int q, const double* w);
int FftRadix3InverseAvx2(const double* z, double* out, int q, const double* w, const uint32_t* reversed, int shift);
