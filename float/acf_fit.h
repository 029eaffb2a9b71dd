#pragma once
#include <cstdint>

// Does a multiplier A fit the frame's samples x? For a normal sample, y is
// x / A rounded to single precision with its lowest mantissa bit cleared (so
// that an integer part of 23 bits can hold it), stepped by one unit of that
// 23-bit grid towards x until SoftFloatMul(y, A) reaches or passes x. The
// sample fits exactly when the product then equals x; otherwise y is left at
// the largest product below |x|, and the mantissa difference to x is what
// the float section would have to carry. Zero, denormal, infinite and NaN
// samples get y = 0 and take no part. y receives n float patterns.

// Pass when every sample fits exactly (stops at the first that does not).
bool AcfExactTest(const uint32_t* x, int n, uint32_t acf, uint32_t* y);

// Cost of a partial fit: half the bit length (rounded down) of each inexact
// sample's difference, 32 for a sample whose difference needs more than 23
// bits (it becomes raw, y = 0). Once the cost exceeds 32 per sample examined
// or 3n, the result is 5n.
int64_t AcfPartialTest(const uint32_t* x, int n, uint32_t acf, uint32_t* y);
