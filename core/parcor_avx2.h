#pragma once
#include <cstdint>

// AVX2 part of one step of the PARCOR to direct-form conversion (ParcorStep,
// core/parcor.h): the coefficient pairs (j, m - j) for j = 1 .. done, eight
// from each end of cof[0 .. m-2] at a time while the two groups of eight do
// not meet, then one group over the middle when at least eight positions are
// left there. Returns done (a multiple of 8, or m / 2 when the middle group
// finished the step), or 0 without doing anything where
// AVX2 is not in use or |parM| is not below 2^20 (every coefficient value
// is); the caller does the pairs from done + 1 on. An intermediate value
// that does not fit in 32 bits sets *overflow; values are kept modulo 2^32,
// as in the plain step. A null overflow: the same values, not checked.
int ParcorPairsAvx2(int32_t* cof, int m, int32_t parM, bool* overflow);
