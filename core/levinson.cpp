#include "core/levinson.h"

#include <cmath>

#include "core/autocorrelation.h"
#include "core/isa.h"
#include "core/parcor_table.h"

namespace {

// Direct-form predictor of the recursion, a[1..m] (a[0] unused), and its error energy.
struct Recursion {
  double a[kMaxPredictionOrder + 1];
  double energy;

  // g[m] from R[0..m] and the order-(m-1) predictor. Four partial sums break
  // the chain of dependent additions (this sum is the recursion's main cost).
  double Reflection(const double* R, int m) const {
    double acc[4] = {R[m], 0.0, 0.0, 0.0};
    int j = 1;
    for (; j + 3 < m; j += 4)
      for (int l = 0; l < 4; ++l) acc[l] += a[j + l] * R[m - j - l];
    for (; j < m; ++j) acc[0] += a[j] * R[m - j];
    return -((acc[0] + acc[2]) + (acc[1] + acc[3])) / energy;
  }

  // Moves the predictor to order m with reflection g.
  void Advance(int m, double g) {
    a[m] = g;
    for (int j = 1; j <= m / 2; ++j) {
      const double lo = a[j], hi = a[m - j];
      a[j] = lo + g * hi;
      a[m - j] = hi + g * lo;
    }
    energy *= 1.0 - g * g;
  }
};

// Estimated bits for a block with error energy e: n * 0.5 log2(e), plus the
// coefficient cost, truncated toward zero.
int32_t Cost(int n, double e, double coefBits) {
  const double bits = (e > 1.0 ? n * (0.5 * std::log2(e)) : 0.0) + coefBits;
  if (bits >= 2147483647.0) return INT32_MAX;
  if (bits <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(bits);
}

ORVANE_KERNEL_BODY void LevinsonDurbinBody(const double* R, int K, double* g) {
  Recursion r;
  r.energy = R[0];
  int m = 1;
  for (; m <= K && m <= kMaxPredictionOrder; ++m) {
    if (!(r.energy > 0.0)) break;
    const double k = r.Reflection(R, m);
    g[m - 1] = k;
    r.Advance(m, k);
  }
  for (; m <= K; ++m) g[m - 1] = 0.0;
}

void LevinsonDurbinPortable(const double* R, int K, double* g) { LevinsonDurbinBody(R, K, g); }

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 void LevinsonDurbinAvx2(const double* R, int K, double* g) { LevinsonDurbinBody(R, K, g); }
#endif

}  // namespace

void LevinsonDurbin(const double* R, int K, double* g) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return LevinsonDurbinAvx2(R, K, g);
#endif
  LevinsonDurbinPortable(R, K, g);
}

int OrderSearchWindow(int32_t rate) {
  if (rate == 0) return 0;
  return rate <= 48000 ? 6 : 10;
}

int OrderSearchWeight(int32_t rate) {
  if (rate == 0) return 60;
  if (rate <= 48000) return 34;
  return rate <= 96000 ? 46 : 54;
}

bool OrderSearchUsesFft(int32_t rate, int K) { return rate <= 48000 && K >= 100; }

namespace {

ORVANE_KERNEL_BODY int SelectOrderBody(const double* w, int n, int K, int32_t rate, double* R,
                                       FftAutocorrelator* fft, double* g) {
  if (K > kMaxPredictionOrder) K = kMaxPredictionOrder;
  if (K < 0) K = 0;
  const double weight = OrderSearchWeight(rate);
  int ready = 0;  // lags of R computed so far
  if (OrderSearchUsesFft(rate, K) && fft && fft->Autocorrelate(w, n, K, R)) ready = K + 1;
  if (ready == 0) R[ready++] = AutocorrelationLag(w, n, 0);

  Recursion r;
  r.energy = R[0];
  int best = 0;
  int32_t bestCost = Cost(n, r.energy, 0.0);
  for (int m = 1; m <= K; ++m) {
    if (ready <= m) R[ready++] = AutocorrelationLag(w, n, m);
    const double k = r.Reflection(R, m);
    if (!(std::fabs(k) <= 1.0)) break;  // also stops on a NaN from a zero energy
    g[m - 1] = k;
    r.Advance(m, k);
    const int32_t cost = Cost(n, r.energy, 0.1 * weight * m);
    if (cost < bestCost) {
      bestCost = cost;
      best = m;
    }
  }
  return best;
}

int SelectOrderPortable(const double* w, int n, int K, int32_t rate, double* R, FftAutocorrelator* fft,
                        double* g) {
  return SelectOrderBody(w, n, K, rate, R, fft, g);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 int SelectOrderAvx2(const double* w, int n, int K, int32_t rate, double* R,
                                       FftAutocorrelator* fft, double* g) {
  return SelectOrderBody(w, n, K, rate, R, fft, g);
}
#endif

}  // namespace

int SelectOrder(const double* w, int n, int K, int32_t rate, double* R, FftAutocorrelator* fft,
                double* g) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return SelectOrderAvx2(w, n, K, rate, R, fft, g);
#endif
  return SelectOrderPortable(w, n, K, rate, R, fft, g);
}
