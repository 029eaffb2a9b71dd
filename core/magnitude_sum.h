#pragma once
#include <cstdint>

// Sum of |x[i]| over i = 0..count-1, exact in 64 bits (at most 2^31 per
// value); 0 for count <= 0. The code parameter estimates start from it.
int64_t MagnitudeSum(const int32_t* x, int count);

// Plain version, the definition the variants are tested against.
int64_t MagnitudeSumRef(const int32_t* x, int count);
