#pragma once
#include <array>
#include <cstdint>

// Up to four candidate multipliers for the samples x[0..n) (float patterns;
// places left empty hold 1.0f). Values are not yet scaled into [1, 2).
//
// The normal samples whose exponents lie within the 24 below and including
// the largest are taken smallest exponent first (small multiples of a common
// factor), then the others, 256 at most. Each of the five largest distinct
// mantissas M serves in turn as a reference: every sample mantissa w gets the
// simplest fraction p/q within rounding of w / M, the denominator D that the
// most samples' q divide is the common one, and when more than 1 in 100 of
// the samples share it, the mean of w / (p D / q) over them is a candidate
// (in units of the mantissa's last place).
std::array<float, 4> AcfCandidates(const uint32_t* x, int n);

// |v| scaled by a power of two into [1, 2), as a float pattern; 1.0f for
// zero, infinite and NaN values.
uint32_t ScaleToUnitRange(float v);
