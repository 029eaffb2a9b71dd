#pragma once
#include <cstdint>

#include "tools/rlslms_kernels.h"

// The RLS stage of the cascade: a recursive-least-squares predictor of order
// n (0..30, even) over the history h of its inputs shifted right by 4, with
// weights w in units of 2^-16 and the inverse-correlation matrix P (60 x 60
// room, row length n). All values are fixed point with explicit exponents; the
// pieces below are exposed so that their number formats can be tested.

// Prediction: (sum h[i] w[i]) >> 12, clamped to -2^30 .. 2^30 - 1; 0 for n = 0.
int32_t RlsPredict(int n, const int32_t* h, const int32_t* w, const RlsLmsKernels& kernels);

// The quadratic form h'k in the format (q, s_q): for b = BitLength64(|s|) up to
// 28, q = s * 2^32 and s_q = 0; else s_q = b - 28 and q = s * 2^(60 - b)
// rounded. In both branches s = q * 2^(s_q - 32).
struct RlsQuad {
  int64_t q;
  int sq;
};
RlsQuad RlsQuadForm(int64_t s);

// Normalisation of q: z right shifts bring q to at most 2^29 - 1 (q itself is
// shifted), E = z + s_q + s_k. For E <= 60 the regularisation 2^(60 - E) is
// added to q (0 when that power does not fit in 64 bits); above 60 q stays and
// resetMatrix is set.
struct RlsNormalised {
  int64_t q;
  int E;
  bool resetMatrix;
};
RlsNormalised RlsNormalise(RlsQuad quad, int sk);

// Gain factor g (32-bit) from the normalised q and E.
int32_t RlsGainFactor(int64_t q, int E);

// Kalman vector kappa[i] from k[i], g and s_k; returns s_g, the extra right
// shift that keeps every kappa within 31 bits.
int RlsKalmanVector(const int32_t* k, int n, int32_t g, int sk, int32_t* kappa);

// One update with input e and the stage's prediction p: weights and matrix
// are updated from the history h (not yet shifted; the caller appends e >> 4
// afterwards when n > 0). Returns the stage output e - p (32-bit).
int32_t RlsUpdate(int n, const int32_t* h, int32_t* w, int64_t* P, int32_t e, int32_t p,
                  const RlsLambda& lambda, const RlsLmsKernels& kernels);
