#include "tools/rls_stage.h"

#include "tools/rls_matrix.h"
#include "tools/rlslms_arith.h"
#include "tools/rlslms_params.h"

// Number formats (h in sample units, P in units of 2^-60): the gain vector
// P h is k * 2^(32 + s_k), the quadratic form h'P h is q * 2^E after the
// normalisation, and the gain factor g = 2^(90 - E) / (q + 2^(60 - E)) makes
// the Kalman vector P h / (1 + h'P h) independent of E. The branches of each
// step are chosen so that these formats hold on both sides of every branch
// boundary.

int32_t RlsPredict(int n, const int32_t* h, const int32_t* w, const RlsLmsKernels& kernels) {
  if (n == 0) return 0;
  const int64_t y = kernels.dot(h, w, n) >> 12;
  const int64_t lo = -(int64_t{1} << 30), hi = (int64_t{1} << 30) - 1;
  return static_cast<int32_t>(y < lo ? lo : y > hi ? hi : y);
}

RlsQuad RlsQuadForm(int64_t s) {
  const int b = BitLength64(Abs64(s));
  if (b <= 28) return {MulPow2(Wrap32(s), 32), 0};
  return {(MulPow2(s, 61 - b) + 1) >> 1, b - 28};
}

RlsNormalised RlsNormalise(RlsQuad quad, int sk) {
  const int64_t limit = (int64_t{1} << 29) - 1;
  int64_t q = quad.q;
  int z = 0;
  if (q > limit) {
    z = BitLength64(static_cast<uint64_t>(q)) - 29;
    q >>= z;
  }
  const int E = static_cast<int16_t>(z + quad.sq + sk);
  if (E > 60) return {q, E, true};
  return {Add64(q, MulPow2(1, 60 - E)), E, false};
}

int32_t RlsGainFactor(int64_t q, int E) {
  const int32_t one = int32_t{1} << 30;
  if (q == 0) return one;
  if (E <= 28) {
    if (28 - E > 32) return one;
    return Wrap32(MulPow2(Div64(int64_t{1} << 62, q), 28 - E));
  }
  return Wrap32(Div64(MulPow2(1, 90 - E), q));
}

int RlsKalmanVector(const int32_t* k, int n, int32_t g, int sk, int32_t* kappa) {
  int64_t wide[kRlsMaxOrder];
  uint64_t m = 0;
  for (int i = 0; i < n; ++i) {
    int64_t u = static_cast<int64_t>(k[i]) * g;
    u = sk < 12 ? MulPow2(u, sk - 11) : MulPow2(u, sk - 12);
    wide[i] = Add64(u, 1) >> 1;
    m |= Abs64(wide[i]);
  }
  const int b = BitLength64(m);
  const int sg = b > 30 ? b - 30 : 0;
  for (int i = 0; i < n; ++i) kappa[i] = static_cast<int32_t>(wide[i] >> sg);
  return sg;
}

int32_t RlsUpdate(int n, const int32_t* h, int32_t* w, int64_t* P, int32_t e, int32_t p,
                  const RlsLambda& lambda, const RlsLmsKernels& kernels) {
  const int32_t eps = Wrap32(int64_t{e} - p);
  if (n == 0) return eps;

  // Gain vector k = P h, normalised to 28 bits with exponent s_k.
  int64_t v[kRlsMaxOrder];
  const int d = kernels.gainVector(P, n, h, v);
  uint64_t m = 0;
  for (int r = 0; r < n; ++r) m |= Abs64(v[r]);
  const int bv = BitLength64(m);
  int32_t k[kRlsMaxOrder];
  int sk;
  if (bv <= 28) {
    for (int r = 0; r < n; ++r) k[r] = Wrap32(v[r]);
    sk = -d;
  } else {
    for (int r = 0; r < n; ++r) k[r] = Wrap32(v[r] >> (bv - 28));
    sk = bv - 28 - d;
  }

  const RlsNormalised norm = RlsNormalise(RlsQuadForm(kernels.dot(h, k, n)), sk);
  if (norm.resetMatrix) RlsResetMatrix(P, n);
  const int32_t g = RlsGainFactor(norm.q, norm.E);

  int32_t kappa[kRlsMaxOrder];
  const int sg = RlsKalmanVector(k, n, g, sk, kappa);

  const int64_t e3 = eps >> 3;
  for (int i = 0; i < n; ++i) w[i] = Wrap32(int64_t{w[i]} + (Add64(MulPow2(e3 * kappa[i], sg - 30), 1) >> 1));

  kernels.matrixUpdate(P, n, k, kappa, sk + sg - 14, lambda);
  return eps;
}
