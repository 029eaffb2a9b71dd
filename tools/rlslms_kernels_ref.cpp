/*
 * Computes the cascade's kernels one element at a time, with helpers that wrap on overflow, and
 * hands them out as one static table of function pointers.
 */
#include "tools/rls_matrix.h"
#include "tools/rlslms_arith.h"
#include "tools/rlslms_kernels.h"

namespace {

int64_t DotRef(const int32_t* a, const int32_t* b, int n) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s = Add64(s, static_cast<int64_t>(a[i]) * b[i]);
  return s;
}

void LmsWeightsRef(int32_t* w, const int32_t* h, int n, int64_t g) {
  // The 2^15 rounds the shift to nearest: h = 3 and g = 32768 give (98304 + 32768) >> 16 = 2.
  for (int i = 0; i < n; ++i) w[i] = Wrap32(int64_t{w[i]} + Wrap32(Add64(Mul64(h[i], g), 1 << 15) >> 16));
}

int GainVectorRef(const int64_t* P, int n, const int32_t* h, int64_t* v) {
  uint64_t m = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) m |= Abs64(P[r * n + c]);
  // Largest shift that keeps the lower triangle's magnitudes below 2^63: 40 significant bits give
  // d = 23.
  const int d = 63 - BitLength64(m);
  for (int r = 0; r < n; ++r) {
    int64_t s = 0;
    for (int c = 0; c < n; ++c) {
      const int32_t R = Wrap32(Add64(MulPow2(P[r * n + c], d), int64_t{1} << 31) >> 32);
      s = Add64(s, static_cast<int64_t>(R) * h[c]);
    }
    v[r] = s;
  }
  return d;
}

void MatrixUpdateRef(int64_t* P, int n, const int32_t* k, const int32_t* kappa, int shift,
                     const RlsLambda& lambda) {
  const int64_t high = (int64_t{1} << 62) - 1, low = -(int64_t{1} << 62);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c <= r; ++c) {
      const int64_t x = Sub64(P[r * n + c], MulPow2(static_cast<int64_t>(k[c]) * kappa[r], shift));
      if (x >= high || x <= low) {
        // Leaves this row only; later rows go on updating the freshly reset matrix.
        RlsResetMatrix(P, n);
        break;
      }
      // The guard avoids dividing by a zero code.
      P[r * n + c] = x + (lambda.lambda > 0 ? x / lambda.lambda : 0);
    }
  }
  // GainVectorRef reads whole rows, so the upper half must match.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < r; ++c) P[c * n + r] = P[r * n + c];
}

}  // namespace

const RlsLmsKernels& RlsLmsReferenceKernels() {
  static const RlsLmsKernels k = {&DotRef, &LmsWeightsRef, &GainVectorRef, &MatrixUpdateRef};
  return k;
}
