#include "core/autocorrelation.h"

#include <new>

#include "core/isa.h"

#if ORVANE_ISA_VARIANTS
#include <immintrin.h>
#endif

namespace {

constexpr int kLanes = 8;  // independent partial sums, so the products vectorise

ORVANE_KERNEL_BODY double LagProductsBody(const double* w, int n, int lag) {
  const double* a = w + lag;
  const int m = n - lag;
  double acc[kLanes] = {};
  int j = 0;
  for (; j + kLanes <= m; j += kLanes)
    for (int l = 0; l < kLanes; ++l) acc[l] += a[j + l] * w[j + l];
  double tail = 0.0;
  for (; j < m; ++j) tail += a[j] * w[j];
  return tail + ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

double LagProductsPortable(const double* w, int n, int lag) { return LagProductsBody(w, n, lag); }

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 double LagProductsAvx2(const double* w, int n, int lag) { return LagProductsBody(w, n, lag); }

// The lag sums above, for G lags at once: one sum alone waits on the latency
// of its own additions, while G of them share the loads of w[j] and keep the
// adders busy. Each lane of each lag still takes its products in the same
// order (the chunks of eight in turn, then the tail, then the same
// combination), so every R[i] has the bits of LagProductsBody.
constexpr int kMaxGroup = 6;  // twelve sums in registers

ORVANE_TARGET_AVX2 inline double FinishLag(const double* w, int n, int lag, int from, __m256d lo, __m256d hi) {
  const double* a = w + lag;
  const int m = n - lag;
  int j = from;
  for (; j + kLanes <= m; j += kLanes) {
    lo = _mm256_add_pd(lo, _mm256_mul_pd(_mm256_loadu_pd(a + j), _mm256_loadu_pd(w + j)));
    hi = _mm256_add_pd(hi, _mm256_mul_pd(_mm256_loadu_pd(a + j + 4), _mm256_loadu_pd(w + j + 4)));
  }
  double tail = 0.0;
  for (; j < m; ++j) tail += a[j] * w[j];
  alignas(32) double s[4];  // acc[l] + acc[l + 4]
  _mm256_store_pd(s, _mm256_add_pd(lo, hi));
  return tail + (s[0] + s[1]) + (s[2] + s[3]);
}

// R[g] for the lags lag0 + g, g < G, all below n.
template <int G>
ORVANE_TARGET_AVX2 void LagGroupAvx2(const double* w, int n, int lag0, double* R) {
  __m256d lo[G], hi[G];
  for (int g = 0; g < G; ++g) lo[g] = hi[g] = _mm256_setzero_pd();
  const int common = (n - (lag0 + G - 1)) & ~(kLanes - 1);  // the chunks every lag of the group has
  for (int j = 0; j < common; j += kLanes) {
    const __m256d w0 = _mm256_loadu_pd(w + j), w1 = _mm256_loadu_pd(w + j + 4);
    const double* a = w + lag0 + j;
    for (int g = 0; g < G; ++g) {
      lo[g] = _mm256_add_pd(lo[g], _mm256_mul_pd(_mm256_loadu_pd(a + g), w0));
      hi[g] = _mm256_add_pd(hi[g], _mm256_mul_pd(_mm256_loadu_pd(a + g + 4), w1));
    }
  }
  for (int g = 0; g < G; ++g) R[g] = FinishLag(w, n, lag0 + g, common, lo[g], hi[g]);
}

ORVANE_TARGET_AVX2 void AutocorrelateAvx2(const double* w, int n, int lags, double* R) {
  int i = 0;
  for (; i + kMaxGroup <= lags; i += kMaxGroup) LagGroupAvx2<kMaxGroup>(w, n, i, R + i);
  switch (lags - i) {
    case 5: LagGroupAvx2<5>(w, n, i, R + i); break;
    case 4: LagGroupAvx2<4>(w, n, i, R + i); break;
    case 3: LagGroupAvx2<3>(w, n, i, R + i); break;
    case 2: LagGroupAvx2<2>(w, n, i, R + i); break;
    case 1: LagGroupAvx2<1>(w, n, i, R + i); break;
    default: break;
  }
}
#endif

}  // namespace

double AutocorrelationLag(const double* w, int n, int lag) {
  if (lag >= n || lag < 0) return 0.0;
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return LagProductsAvx2(w, n, lag);
#endif
  return LagProductsPortable(w, n, lag);
}

void Autocorrelate(const double* w, int n, int K, double* R) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) {
    const int lags = K + 1 < n ? K + 1 : n;  // R[i] = 0 for the lags i >= n
    if (lags > 0) AutocorrelateAvx2(w, n, lags, R);
    for (int i = lags > 0 ? lags : 0; i <= K; ++i) R[i] = 0.0;
    return;
  }
#endif
  for (int i = 0; i <= K; ++i) R[i] = AutocorrelationLag(w, n, i);
}

void AutocorrelateRef(const double* w, int n, int K, double* R) {
  for (int i = 0; i <= K; ++i) {
    double s = 0.0;
    for (int j = i; j < n; ++j) s += w[j] * w[j - i];
    R[i] = s;
  }
}

bool FftAutocorrelator::Init(int maxSpan) {
  capacity_ = 0;
  const int m = RealFft::SizeFor(maxSpan);
  if (m == 0 || !fft_.Init(m)) return false;
  work_.reset(new (std::nothrow) double[2 * static_cast<size_t>(m)]);
  capacity_ = work_ ? m : 0;
  return capacity_ != 0;
}

bool FftAutocorrelator::Autocorrelate(const double* w, int n, int K, double* R) {
  if (n < 0 || K < 0 || n + K > capacity_) return false;
  const int m = RealFft::SizeFor(n + K);
  const int lags = K + 1 < n ? K + 1 : n;  // R[i] = 0 for the lags i >= n
  fft_.PowerAutocorrelation(w, n, m, lags, work_.get(), R);
  for (int i = lags; i <= K; ++i) R[i] = 0.0;
  return true;
}
