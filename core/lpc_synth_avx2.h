#pragma once
#include <cstdint>

// Long-order synthesis (Synthesize, core/lpc_filter.h) with AVX2, eight
// samples at a time, for orders 8 .. kMaxPredictionOrder. Synthesizes
// x[0 .. done - 1] in place and returns done, a multiple of 8 (n rounded down);
// returns 0 without touching x where AVX2 is not available (another
// processor, or a build without it). The caller synthesizes the rest.
int SynthesizeLongAvx2(int32_t* x, int n, int P, const int32_t* cof);
