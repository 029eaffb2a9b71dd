#pragma once
#include <cstdint>

// Short-term prediction filters with direct-form coefficients of 20 fractional
// bits. The prediction of sample i is
//   s = 2^19 + sum over j = 1..P of cof[j-1] * x[i-j]   (64-bit)
// and the residual e[i] = x[i] + (s >> 20), kept to 32 bits. Sums are taken
// modulo 2^64: only bits 20..51 of s reach the 32-bit result, and those are
// exact whatever the magnitude, so encoder and decoder agree bit for bit even
// for coefficients and samples at full scale.
//
// x points at the block's first sample; for i < P the prediction reaches into
// x[-1], x[-2], ... (the end of the previous block). P may be 0..1023.

// Encoder: residual e[0..n-1] of x[0..n-1].
void ComputeResidual(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e);

// Decoder, in place: on entry x[0..n-1] holds the residual, on exit the samples.
void Synthesize(int32_t* x, int n, int P, const int32_t* cof);

// Random-access block: no history. Sample i < min(n, P) is predicted with
// order i from x[0..i-1] (so e[0] = x[0]); after each such sample the
// coefficients grow by one order from par (as ParcorStep does); later samples
// use the full order P. cofScratch holds at least P entries and receives the
// coefficients. ComputeResidualRa returns true when a conversion step overflowed.
bool ComputeResidualRa(const int32_t* x, int n, int P, const int32_t* par, int32_t* e,
                       int32_t* cofScratch);
void SynthesizeRa(int32_t* x, int n, int P, const int32_t* par, int32_t* cofScratch);

// Plain versions of ComputeResidual and Synthesize, the definition the fast
// ones are tested against.
void ComputeResidualRef(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e);
void SynthesizeRef(int32_t* x, int n, int P, const int32_t* cof);
