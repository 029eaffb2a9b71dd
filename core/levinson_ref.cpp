// Plain versions of the recursion and the order search: the predictor is
// updated in pairs in place, as the recursion is written down. The fast
// versions in levinson.cpp must give the same bits.
#include <cmath>

#include "core/autocorrelation.h"
#include "core/levinson.h"
#include "core/parcor_table.h"

namespace {

struct Recursion {
  double a[kMaxPredictionOrder + 1];  // a[1..m] (a[0] unused)
  double energy;

  // g[m] from R[0..m] and the order-(m-1) predictor, with four partial sums.
  double Reflection(const double* R, int m) const {
    double acc[4] = {R[m], 0.0, 0.0, 0.0};
    int j = 1;
    for (; j + 3 < m; j += 4)
      for (int l = 0; l < 4; ++l) acc[l] += a[j + l] * R[m - j - l];
    for (; j < m; ++j) acc[0] += a[j] * R[m - j];
    return -((acc[0] + acc[2]) + (acc[1] + acc[3])) / energy;
  }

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

}  // namespace

void LevinsonDurbinRef(const double* R, int K, double* g) {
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

int SelectOrderRef(const double* w, int n, int K, int32_t rate, double* R, FftAutocorrelator* fft, double* g) {
  if (K > kMaxPredictionOrder) K = kMaxPredictionOrder;
  if (K < 0) K = 0;
  if (!(OrderSearchUsesFft(rate, K) && fft && fft->Autocorrelate(w, n, K, R)))
    for (int i = 0; i <= K; ++i) R[i] = AutocorrelationLag(w, n, i);
  return SelectOrderFromLagsRef(R, n, K, rate, g);
}

int SelectOrderFromLagsRef(const double* R, int n, int K, int32_t rate, double* g) {
  if (K > kMaxPredictionOrder) K = kMaxPredictionOrder;
  if (K < 0) K = 0;
  const double weight = OrderSearchWeight(rate);
  Recursion r;
  r.energy = R[0];
  int best = 0;
  int32_t bestCost = OrderSearchCost(n, r.energy, 0.0);
  for (int m = 1; m <= K; ++m) {
    const double k = r.Reflection(R, m);
    if (!(std::fabs(k) <= 1.0)) break;
    g[m - 1] = k;
    r.Advance(m, k);
    const int32_t cost = OrderSearchCost(n, r.energy, 0.1 * weight * m);
    if (cost < bestCost) {
      bestCost = cost;
      best = m;
    }
  }
  return best;
}
