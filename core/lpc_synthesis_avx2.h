#pragma once
#include <cstdint>

// AVX2 synthesis (core/lpc_filter.h) for the short orders 4 .. 16. Does the
// samples [0, done) in place and returns done, a multiple of 8, or 0 without
// doing anything for other orders, short blocks, or where AVX2 is not in use;
// it also stops early before a sample whose sum leaves 32 bits. The caller
// does the rest with the portable filter.
int SynthesizeShortAvx2(int32_t* x, int n, int P, const int32_t* cof);
