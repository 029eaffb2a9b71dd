/*
 * Compands a residual and sums the normal equations for five predictor taps. The public entry
 * points pick the AVX2 variant when the enabled instruction sets include it, and portable code
 * otherwise. Variants must add terms in increasing i, because floating-point sums depend on order
 * and the results have to match bit for bit.
 */
#include "tools/ltp_kernels.h"

#include <cmath>

#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>
#endif

namespace {

// Portable gain system: the sums in locals, so that they stay in registers.
void GainSystemPortable(const double* x, int n, int lag, double A[25], double r[5]) {
  double r0 = 0, r1 = 0, r2 = 0, r3 = 0, r4 = 0;
  double a00 = 0, a10 = 0, a11 = 0, a20 = 0, a21 = 0, a22 = 0, a30 = 0, a31 = 0, a32 = 0, a33 = 0;
  double a40 = 0, a41 = 0, a42 = 0, a43 = 0, a44 = 0;
  for (int i = 0; i + 2 < n; ++i) {
    // The window starts lag + 2 samples back: at i = 0 with lag = 11 it begins at x[-13], so the
    // caller must provide readable values in front of x.
    const double* t = x + i - lag - 2;
    const double t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], t4 = t[4], v = x[i];
    r0 += v * t0;
    a00 += t0 * t0;
    r1 += v * t1;
    a10 += t1 * t0;
    a11 += t1 * t1;
    r2 += v * t2;
    a20 += t2 * t0;
    a21 += t2 * t1;
    a22 += t2 * t2;
    r3 += v * t3;
    a30 += t3 * t0;
    a31 += t3 * t1;
    a32 += t3 * t2;
    a33 += t3 * t3;
    r4 += v * t4;
    a40 += t4 * t0;
    a41 += t4 * t1;
    a42 += t4 * t2;
    a43 += t4 * t3;
    a44 += t4 * t4;
  }
  const double lower[25] = {a00, 0,   0,   0,   0,    // row 0
                            a10, a11, 0,   0,   0,    // row 1
                            a20, a21, a22, 0,   0,    // row 2
                            a30, a31, a32, a33, 0,    // row 3
                            a40, a41, a42, a43, a44};
  for (int k = 0; k < 25; ++k) A[k] = lower[k];
  r[0] = r0;
  r[1] = r1;
  r[2] = r2;
  r[3] = r3;
  r[4] = r4;
}

#if ORVANE_ISA_VARIANTS
// Four samples at a time: the same conversion, absolute value, square root,
// divisions and sum as the plain version.
ORVANE_TARGET_AVX2 void CompandAvx2(const int32_t* e, int n, double d, double* x) {
  // -0.0 has only the sign bit set, so the and-not with it below yields the absolute value.
  const __m256d vd = _mm256_set1_pd(d), one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d v = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + i)));
    const __m256d root = _mm256_sqrt_pd(_mm256_andnot_pd(sign, v));
    _mm256_storeu_pd(x + i, _mm256_div_pd(v, _mm256_add_pd(_mm256_div_pd(root, vd), one)));
  }
  // Handles the last 0 to 3 samples: n = 10 leaves i = 8 and two samples for the plain version.
  LtpCompandRef(e + i, n - i, d, x + i);
}

// Row a of A as one vector: t_a times (t_0, t_1, t_2, t_3), its lanes above
// the diagonal unused; r the same with x[i]. Column 4 of row 4 and r[4] stay
// scalar. Separate multiplies and adds, as in the plain version.
ORVANE_TARGET_AVX2 void GainSystemAvx2(const double* x, int n, int lag, double A[25], double r[5]) {
  // Every lane is the running sum of one matrix or vector entry, so lanes are never added together
  // and each sum keeps the plain version's order.
  __m256d row0 = _mm256_setzero_pd(), row1 = row0, row2 = row0, row3 = row0, row4 = row0, rv = row0;
  double a44 = 0, r4 = 0;
  for (int i = 0; i + 2 < n; ++i) {
    const double* t = x + i - lag - 2;
    // Covers t[0] to t[3] only, which is why products of t[4] with itself and with x[i] need
    // scalar sums.
    const __m256d taps = _mm256_loadu_pd(t);
    row0 = _mm256_add_pd(row0, _mm256_mul_pd(_mm256_broadcast_sd(t), taps));
    row1 = _mm256_add_pd(row1, _mm256_mul_pd(_mm256_broadcast_sd(t + 1), taps));
    row2 = _mm256_add_pd(row2, _mm256_mul_pd(_mm256_broadcast_sd(t + 2), taps));
    row3 = _mm256_add_pd(row3, _mm256_mul_pd(_mm256_broadcast_sd(t + 3), taps));
    row4 = _mm256_add_pd(row4, _mm256_mul_pd(_mm256_broadcast_sd(t + 4), taps));
    rv = _mm256_add_pd(rv, _mm256_mul_pd(_mm256_broadcast_sd(x + i), taps));
    a44 += t[4] * t[4];
    r4 += x[i] * t[4];
  }
  _mm256_storeu_pd(A, row0);
  _mm256_storeu_pd(A + 5, row1);
  _mm256_storeu_pd(A + 10, row2);
  _mm256_storeu_pd(A + 15, row3);
  _mm256_storeu_pd(A + 20, row4);
  A[24] = a44;
  // The four-wide stores skip column 4, so it is cleared here. Other entries above the diagonal
  // hold real products, such as t_0 t_1 in A[1], where the portable version has 0; callers may
  // rely on the lower triangle only.
  A[4] = A[9] = A[14] = A[19] = 0;
  _mm256_storeu_pd(r, rv);
  r[4] = r4;
}
#endif

}  // namespace

void LtpCompand(const int32_t* e, int n, double d, double* x) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return CompandAvx2(e, n, d, x);
#endif
  LtpCompandRef(e, n, d, x);
}

void LtpCompandRef(const int32_t* e, int n, double d, double* x) {
  for (int i = 0; i < n; ++i) {
    const double v = static_cast<double>(e[i]);
    // With d = 5, an input of 100 becomes 100 / (10 / 5 + 1) = 33.3, while 10000 becomes about
    // 476. d must not be 0, since a zero sample would then give 0 / 0.
    x[i] = v / (std::sqrt(std::fabs(v)) / d + 1.0);
  }
}

void LtpGainSystem(const double* x, int n, int lag, double A[25], double r[5]) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return GainSystemAvx2(x, n, lag, A, r);
#endif
  GainSystemPortable(x, n, lag, A, r);
}

void LtpGainSystemRef(const double* x, int n, int lag, double A[25], double r[5]) {
  // Clears the whole matrix, as the sums below only reach b <= a.
  for (int k = 0; k < 25; ++k) A[k] = 0;
  for (int a = 0; a < 5; ++a) r[a] = 0;
  for (int i = 0; i + 2 < n; ++i) {
    const double* t = x + i - lag - 2;
    for (int a = 0; a < 5; ++a) {
      r[a] += x[i] * t[a];
      for (int b = 0; b <= a; ++b) A[a * 5 + b] += t[a] * t[b];
    }
  }
}
