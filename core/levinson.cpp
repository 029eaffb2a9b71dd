#include "core/levinson.h"

#include <cmath>

#include "core/autocorrelation.h"
#include "core/isa.h"
#include "core/parcor_table.h"

// The recursion gives the same bits as the plain one (levinson_ref.cpp): the
// reflection sums the same products in the same four partial sums, and every
// coefficient is updated by the same product and addition. Only the memory
// layout and the order of the work differ, so that every loop runs forward
// over contiguous arrays and vectorises: the predictor is kept twice, as
// a[j] and mirrored as b[kMirror - j], and R mirrored as rr[kMirror - i].
// Then a[m - j] and R[m - j] are b and rr at kMirror - m + j, ascending with
// j, and a step's update becomes one forward loop that writes the new a and
// b into a second pair of arrays instead of the pairwise update in place.
// The same loop already sums the next step's reflection from the new
// coefficients as they are made: that sum is a chain of dependent additions
// (the recursion's main cost), and the update's work fills its gaps.

namespace {

constexpr int kMirror = kMaxPredictionOrder + 1;
constexpr int kSpan = kMirror + 136;
constexpr int kLanes = 4;  // partial sums of a reflection

struct Recursion {
  double energy = 0.0;
  int cur = 0;  // which of the two copies holds the current predictor
  alignas(32) double a[2][kSpan];
  alignas(32) double b[2][kSpan];
  alignas(32) double rr[kSpan];

  void SetLag(int i, double v) { rr[kMirror - i] = v; }

  double Finish(const double* acc) const { return -((acc[0] + acc[2]) + (acc[1] + acc[3])) / energy; }

  // g[1] from R[0..1] (the order-0 predictor has no coefficients).
  double First() const {
    const double acc[kLanes] = {rr[kMirror - 1], 0.0, 0.0, 0.0};
    return Finish(acc);
  }

  // Moves the predictor to order m with reflection g,
  //   a'[j] = a[j] + g a[m - j] for j = 1..m-1, a'[m] = g,
  // and, when `next` (R[m+1] set), returns g[m+1]; else 0.
  double Advance(int m, double g, bool next) {
    const int d = kMirror - m;
    const double* __restrict ao = a[cur];
    const double* __restrict bo = b[cur] + d;  // bo[j] = a[m - j]
    double* __restrict an = a[cur ^ 1];
    double* __restrict bn = b[cur ^ 1] + d;    // bn[j] = a'[m - j]
    const double* __restrict r = rr + d - 1;    // r[j] = R[m + 1 - j]
    double acc[kLanes] = {next ? r[0] : 0.0, 0.0, 0.0, 0.0};
    int j = 1;
    for (; j + kLanes - 1 < m; j += kLanes)
      for (int l = 0; l < kLanes; ++l) {
        const double x = ao[j + l], y = bo[j + l];
        const double nx = x + g * y;
        bn[j + l] = y + g * x;
        an[j + l] = nx;
        acc[l] += nx * r[j + l];
      }
    for (int t = j; t < m; ++t) {
      const double x = ao[t], y = bo[t];
      an[t] = x + g * y;
      bn[t] = y + g * x;
    }
    an[m] = g;
    bn[0] = g;
    cur ^= 1;
    energy *= 1.0 - g * g;
    if (!next) return 0.0;
    // The reflection's last group of four (when it ends at m) and its tail.
    if (j + kLanes - 1 == m) {
      for (int l = 0; l < kLanes; ++l) acc[l] += an[j + l] * r[j + l];
      j += kLanes;
    }
    for (; j <= m; ++j) acc[0] += an[j] * r[j];
    return Finish(acc);
  }
};

ORVANE_KERNEL_BODY void LevinsonDurbinBody(const double* R, int K, double* g) {
  if (K > kMaxPredictionOrder) {
    for (int m = kMaxPredictionOrder + 1; m <= K; ++m) g[m - 1] = 0.0;
    K = kMaxPredictionOrder;
  }
  Recursion r;
  r.energy = R[0];
  int m = 1;
  if (K >= 1) r.SetLag(1, R[1]);
  double k = K >= 1 ? r.First() : 0.0;
  for (; m <= K; ++m) {
    if (!(r.energy > 0.0)) break;
    g[m - 1] = k;
    if (m < K) r.SetLag(m + 1, R[m + 1]);
    k = r.Advance(m, k, m < K);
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

int32_t OrderSearchCost(int n, double e, double coefBits) {
  const double bits = (e > 1.0 ? n * (0.5 * std::log2(e)) : 0.0) + coefBits;
  if (bits >= 2147483647.0) return INT32_MAX;
  if (bits <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(bits);
}

void OrderSearchAutocorrelation(const double* w, int n, int K, int32_t rate, double* R, FftAutocorrelator* fft) {
  if (K > kMaxPredictionOrder) K = kMaxPredictionOrder;
  if (K < 0) K = 0;
  if (OrderSearchUsesFft(rate, K) && fft && fft->Autocorrelate(w, n, K, R)) return;
  // Every lag as AutocorrelationLag makes it, several lags at a time.
  Autocorrelate(w, n, K, R);
}

Log2LowerBounds::Log2LowerBounds() {
  for (int i = 0; i < kEntries; ++i) {
    const double v = std::log2(1.0 + std::ldexp(static_cast<double>(i), -kBits));
    lower[i] = std::nextafter(std::nextafter(v, -1.0), -1.0);
  }
}

const Log2LowerBounds kLog2LowerBounds;

namespace {

// The search's recursion and choice; lag(i) gives R[i], asked for in the
// order i = 0, 1, 2, ... as far as the recursion gets.
template <class Lag>
ORVANE_KERNEL_BODY int SearchBody(int n, int K, int32_t rate, Lag&& lag, double* g) {
  const double weight = OrderSearchWeight(rate);
  Recursion r;
  r.energy = lag(0);
  int best = 0;
  int32_t bestCost = OrderSearchCost(n, r.energy, 0.0);
  if (K < 1) return 0;
  r.SetLag(1, lag(1));
  double k = r.First();
  for (int m = 1; m <= K; ++m) {
    if (!(std::fabs(k) <= 1.0)) break;  // also stops on a NaN from a zero energy
    g[m - 1] = k;
    const bool next = m < K;
    if (next) r.SetLag(m + 1, lag(m + 1));
    k = r.Advance(m, k, next);
    const double coefBits = 0.1 * weight * m;
    if (!OrderSearchCostMayBeBelow(n, r.energy, coefBits, bestCost)) continue;
    const int32_t cost = OrderSearchCost(n, r.energy, coefBits);
    if (cost < bestCost) {
      bestCost = cost;
      best = m;
    }
  }
  return best;
}

ORVANE_KERNEL_BODY int SelectOrderBody(const double* w, int n, int K, int32_t rate, double* R,
                                       FftAutocorrelator* fft, double* g) {
  if (K > kMaxPredictionOrder) K = kMaxPredictionOrder;
  if (K < 0) K = 0;
  int ready = 0;  // lags of R computed so far
  if (OrderSearchUsesFft(rate, K) && fft && fft->Autocorrelate(w, n, K, R)) ready = K + 1;
  const auto lag = [&](int i) {
    if (ready <= i) R[ready++] = AutocorrelationLag(w, n, i);
    return R[i];
  };
  return SearchBody(n, K, rate, lag, g);
}

ORVANE_KERNEL_BODY int SelectOrderFromLagsBody(const double* R, int n, int K, int32_t rate, double* g) {
  if (K > kMaxPredictionOrder) K = kMaxPredictionOrder;
  if (K < 0) K = 0;
  return SearchBody(n, K, rate, [R](int i) { return R[i]; }, g);
}

int SelectOrderPortable(const double* w, int n, int K, int32_t rate, double* R, FftAutocorrelator* fft,
                        double* g) {
  return SelectOrderBody(w, n, K, rate, R, fft, g);
}

int SelectOrderFromLagsPortable(const double* R, int n, int K, int32_t rate, double* g) {
  return SelectOrderFromLagsBody(R, n, K, rate, g);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 int SelectOrderAvx2(const double* w, int n, int K, int32_t rate, double* R,
                                       FftAutocorrelator* fft, double* g) {
  return SelectOrderBody(w, n, K, rate, R, fft, g);
}

ORVANE_TARGET_AVX2 int SelectOrderFromLagsAvx2(const double* R, int n, int K, int32_t rate, double* g) {
  return SelectOrderFromLagsBody(R, n, K, rate, g);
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

int SelectOrderFromLags(const double* R, int n, int K, int32_t rate, double* g) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return SelectOrderFromLagsAvx2(R, n, K, rate, g);
#endif
  return SelectOrderFromLagsPortable(R, n, K, rate, g);
}
