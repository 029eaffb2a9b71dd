#pragma once
#include <cstdint>

#include "tools/rlslms_kernels.h"

// A normalised-LMS stage of the cascade: order n over the history h of its
// inputs shifted right by 4 (oldest first), weights in units of 2^-24, a
// step-size value mu (larger means smaller steps) and the running energy E of
// the history.

// Prediction: (sum h[i] w[i]) >> 20, clamped to -(2^27 - 1) .. 2^27 - 1.
int32_t LmsPredict(int n, const int32_t* h, const int32_t* w, const RlsLmsKernels& kernels);

// The step factor for the error eps: c = (E >> 7) * mu, t the right shifts
// that bring c to at most 2^31 - 1, g = eps * 2^(29 - t) / ((c + 1) >> t);
// 0 when t > 29 or the divisor is 0.
int64_t LmsGain(int64_t energy, int mu, int32_t eps);

// One update with input e and the stage's prediction p: weights from the
// history (not yet shifted), then the energy, which drops h[0] and gains
// (e >> 4)^2 (the caller appends e >> 4 to the history afterwards). Returns the
// stage output e - p.
int32_t LmsUpdate(int n, const int32_t* h, int32_t* w, int mu, int64_t& energy, int32_t e, int32_t p,
                  const RlsLmsKernels& kernels);
