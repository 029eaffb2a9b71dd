#include "core/cross_correlation.h"

#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>
#endif

// The fast versions take the lags in blocks and keep one sum per lag of the
// block: the products of sample i for all of them are a[i] times the
// contiguous b[i + lag0 ..]. Every lag of a block runs to the last sample of
// the block's smallest lag; the further products of a larger lag meet the
// zeros behind b and add nothing (a +-0 term leaves a sum as it is), so no
// lag's sum changes. Products and sums are separate multiply and add
// instructions, as in the plain version (no fused multiply-add, whose single
// rounding would change the bits).

namespace {

// Portable: four lags at a time, four independent sums.
constexpr int kPortableBlock = 4;

void CorrelationsPortable(const double* a, const double* b, int n, int first, int count, double* c) {
  for (int k = 0; k < count; k += kPortableBlock) {
    const int lag0 = first + k;
    const double* y = b + lag0;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int i = 0; i < n - lag0; ++i) {
      const double x = a[i];
      s0 += x * y[i];
      s1 += x * y[i + 1];
      s2 += x * y[i + 2];
      s3 += x * y[i + 3];
    }
    const double s[kPortableBlock] = {s0, s1, s2, s3};
    for (int j = 0; j < kPortableBlock && k + j < count; ++j) c[k + j] = s[j];
  }
}

#if ORVANE_ISA_VARIANTS
// AVX2: 32 lags at a time in eight vectors of four.
constexpr int kAvx2Block = 32;
static_assert(kAvx2Block - 1 <= kCorrelationPad, "the zeros behind b cover a block");

ORVANE_TARGET_AVX2 void CorrelationsAvx2(const double* a, const double* b, int n, int first, int count, double* c) {
  for (int k = 0; k < count; k += kAvx2Block) {
    const int lag0 = first + k;
    const double* y = b + lag0;
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    for (int i = 0; i < n - lag0; ++i) {
      const __m256d x = _mm256_broadcast_sd(a + i);
      const double* p = y + i;
      s0 = _mm256_add_pd(s0, _mm256_mul_pd(x, _mm256_loadu_pd(p)));
      s1 = _mm256_add_pd(s1, _mm256_mul_pd(x, _mm256_loadu_pd(p + 4)));
      s2 = _mm256_add_pd(s2, _mm256_mul_pd(x, _mm256_loadu_pd(p + 8)));
      s3 = _mm256_add_pd(s3, _mm256_mul_pd(x, _mm256_loadu_pd(p + 12)));
      s4 = _mm256_add_pd(s4, _mm256_mul_pd(x, _mm256_loadu_pd(p + 16)));
      s5 = _mm256_add_pd(s5, _mm256_mul_pd(x, _mm256_loadu_pd(p + 20)));
      s6 = _mm256_add_pd(s6, _mm256_mul_pd(x, _mm256_loadu_pd(p + 24)));
      s7 = _mm256_add_pd(s7, _mm256_mul_pd(x, _mm256_loadu_pd(p + 28)));
    }
    alignas(32) double s[kAvx2Block];
    _mm256_store_pd(s, s0);
    _mm256_store_pd(s + 4, s1);
    _mm256_store_pd(s + 8, s2);
    _mm256_store_pd(s + 12, s3);
    _mm256_store_pd(s + 16, s4);
    _mm256_store_pd(s + 20, s5);
    _mm256_store_pd(s + 24, s6);
    _mm256_store_pd(s + 28, s7);
    for (int j = 0; j < kAvx2Block && k + j < count; ++j) c[k + j] = s[j];
  }
}
#endif

}  // namespace

void CrossCorrelations(const double* a, const double* b, int n, int first, int count, double* c) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return CorrelationsAvx2(a, b, n, first, count, c);
#endif
  CorrelationsPortable(a, b, n, first, count, c);
}

void CrossCorrelationsRef(const double* a, const double* b, int n, int first, int count, double* c) {
  for (int k = 0; k < count; ++k) {
    const int lag = first + k;
    double s = 0.0;
    for (int i = 0; i + lag < n; ++i) s += a[i] * b[i + lag];
    c[k] = s;
  }
}
