#pragma once
#include <cstdint>

// The residual filter for the orders above kShortResidualOrder
// (core/lpc_residual_short.h) up to kMaxPredictionOrder, with the sums made
// in doubles, exactly, where the x86-64-v3 variant is in use and the
// samples and coefficients are narrow enough (core/lpc_doubles.h). Does all
// n samples and returns n, or returns 0 without doing anything (another
// order, wider numbers, another variant): then the integer kernels do them.
int ComputeResidualLongDoubles(const int32_t* x, int n, int P, const int32_t* cof, int32_t* e);
