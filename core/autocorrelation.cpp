#include "core/autocorrelation.h"

#include <new>

#include "core/isa.h"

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
  int m = 4;
  while (m < maxSpan) {
    if (m > (1 << 29)) return false;
    m <<= 1;
  }
  capacity_ = 0;
  if (!fft_.Init(m)) return false;
  work_.reset(new (std::nothrow) double[2 * static_cast<size_t>(m)]);
  capacity_ = work_ ? m : 0;
  return capacity_ != 0;
}

bool FftAutocorrelator::Autocorrelate(const double* w, int n, int K, double* R) {
  if (n < 0 || K < 0 || n + K > capacity_) return false;
  int m = 4;
  while (m < n + K) m <<= 1;
  const int lags = K + 1 < n ? K + 1 : n;  // R[i] = 0 for the lags i >= n
  fft_.PowerAutocorrelation(w, n, m, lags, work_.get(), R);
  for (int i = lags; i <= K; ++i) R[i] = 0.0;
  return true;
}
