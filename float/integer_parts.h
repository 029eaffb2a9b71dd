#pragma once
#include <cstdint>

// The integer parts I of one channel's samples for a chosen shift.

// Without a multiplier: I = x * 2^(23 - shift) truncated toward zero; 0 for
// zero, denormal, infinite and NaN samples and outside -2^23 .. 2^23 - 1.
void PlainIntegerParts(const uint32_t* x, int n, int shift, int32_t* intPart);

// With multiplier acf and the quotients y (float patterns, 0 for samples
// that take no part): I from y * 2^(23 - shift) truncated toward zero, then
// stepped by one until SoftFloatMul(I / 2^23, A) * 2^shift is as close to x
// as possible without exceeding it in magnitude. Each sample costs half the
// bit length of its difference, or 32 when it cannot be rebuilt within 23
// difference bits (its I becomes 0). False, the multiplier not worth it,
// once the cost exceeds 24 bits per sample so far or 3n.
bool MultiplierIntegerParts(const uint32_t* x, const uint32_t* y, int n, uint32_t acf, int shift, int32_t* intPart);
