#include "core/order_search_lanes.h"

#include <cmath>

#include "core/isa.h"
#include "core/levinson.h"

// The recursion of levinson.cpp with the lanes side by side: every array
// holds entry j of the four lanes at [4 j .. 4 j + 3], so each statement of
// the inner loops over the lanes is one vector operation, and a step's
// update reads a[j] and a[m - j] of all lanes as two contiguous groups (no
// mirrored copy). Each lane's four partial sums are four separate chains of
// additions, four chains over the lanes in all, and the two reflection
// products and two update products of an entry are independent of each other.
//
// Per lane the operations are those of SelectOrder, value by value and in
// the same order (see levinson.cpp and levinson_ref.cpp). A lane that has
// stopped (its limit reached, or a reflection no longer within [-1, 1])
// goes on with reflection 0: its predictor and energy then stay as they are,
// and nothing of it is read any more.

namespace {

constexpr int kL = kOrderSearchLanes;

// Entry j of the four lanes, one vector (with AVX2 one register), read and
// written in place in the arrays (32-byte aligned, and allowed to alias them).
typedef double Entry __attribute__((vector_size(32), may_alias));

ORVANE_KERNEL_BODY const Entry& At(const double* p) { return *reinterpret_cast<const Entry*>(p); }
ORVANE_KERNEL_BODY Entry& At(double* p) { return *reinterpret_cast<Entry*>(p); }

struct Lanes {
  Entry k;       // the next reflection of each lane
  Entry energy;  // error energy of the current order
  OrderSearchLanesWork* w;
  int cur = 0;   // which of w->a holds the current predictor

  // g[1] from R[0..1] (the order-0 predictor has no coefficients).
  ORVANE_KERNEL_BODY void First() {
    const Entry zero = {0.0, 0.0, 0.0, 0.0};
    k = -((At(w->rr + kL) + zero) + (zero + zero)) / energy;
  }

  // Moves every lane's predictor to order m with its reflection g,
  //   a'[j] = a[j] + g a[m - j] for j = 1..m-1, a'[m] = g,
  // updates the energies and, when `next`, sums the reflections for order m + 1.
  ORVANE_KERNEL_BODY void Advance(int m, const Entry& g, bool next) {
    const double* ao = w->a[cur];
    double* an = w->a[cur ^ 1];
    const double* rr = w->rr;
    const Entry zero = {0.0, 0.0, 0.0, 0.0};
    Entry acc0 = next ? At(rr + (m + 1) * kL) : zero, acc1 = zero, acc2 = zero, acc3 = zero;
    int j = 1;
    for (; j + 3 < m; j += 4) {
      const Entry x0 = At(ao + j * kL) + g * At(ao + (m - j) * kL);
      const Entry x1 = At(ao + (j + 1) * kL) + g * At(ao + (m - j - 1) * kL);
      const Entry x2 = At(ao + (j + 2) * kL) + g * At(ao + (m - j - 2) * kL);
      const Entry x3 = At(ao + (j + 3) * kL) + g * At(ao + (m - j - 3) * kL);
      At(an + j * kL) = x0;
      At(an + (j + 1) * kL) = x1;
      At(an + (j + 2) * kL) = x2;
      At(an + (j + 3) * kL) = x3;
      acc0 += x0 * At(rr + (m + 1 - j) * kL);
      acc1 += x1 * At(rr + (m - j) * kL);
      acc2 += x2 * At(rr + (m - 1 - j) * kL);
      acc3 += x3 * At(rr + (m - 2 - j) * kL);
    }
    for (int t = j; t < m; ++t) At(an + t * kL) = At(ao + t * kL) + g * At(ao + (m - t) * kL);
    At(an + m * kL) = g;
    cur ^= 1;
    energy *= 1.0 - g * g;
    if (!next) return;
    // The reflection's last group of four (when it ends at m) and its tail.
    if (j + 3 == m) {
      acc0 += At(an + j * kL) * At(rr + (m + 1 - j) * kL);
      acc1 += At(an + (j + 1) * kL) * At(rr + (m - j) * kL);
      acc2 += At(an + (j + 2) * kL) * At(rr + (m - 1 - j) * kL);
      acc3 += At(an + (j + 3) * kL) * At(rr + (m - 2 - j) * kL);
      j += 4;
    }
    for (; j <= m; ++j) acc0 += At(an + j * kL) * At(rr + (m + 1 - j) * kL);
    k = -((acc0 + acc2) + (acc1 + acc3)) / energy;
  }
};

// kSearch: SelectOrder's search (a lane stops where its reflection leaves
// [-1, 1], and the costs choose its order); else LevinsonDurbin's recursion
// to the full order (a lane stops where its energy is no longer positive, its
// remaining coefficients 0).
template <bool kSearch>
ORVANE_KERNEL_BODY void RecursionsBody(OrderSearchLane* lanes, int count, int32_t rate, OrderSearchLanesWork& work) {
  if (count > kL) count = kL;
  const double weight = OrderSearchWeight(rate);
  int K[kL], n[kL], best[kL], reached[kL];
  int32_t bestCost[kL];
  bool live[kL];
  Lanes s;
  s.w = &work;
  int maxK = 0;
  for (int b = 0; b < kL; ++b) {
    K[b] = 0;
    n[b] = 0;
    s.energy[b] = 1.0;
    best[b] = reached[b] = 0;
    bestCost[b] = 0;
    if (b >= count) continue;
    OrderSearchLane& lane = lanes[b];
    K[b] = lane.K > kMaxPredictionOrder ? kMaxPredictionOrder : lane.K < 0 ? 0 : lane.K;
    n[b] = lane.n;
    s.energy[b] = lane.R[0];
    if (kSearch) bestCost[b] = OrderSearchCost(n[b], s.energy[b], 0.0);
    if (K[b] > maxK) maxK = K[b];
  }
  for (int b = 0; b < kL; ++b) live[b] = K[b] >= 1;
  if (maxK >= 1) {
    // Lags beyond a lane's limit are 0: its last sums read them and are not used.
    for (int i = 1; i <= maxK; ++i)
      for (int b = 0; b < kL; ++b) work.rr[i * kL + b] = i <= K[b] ? lanes[b].R[i] : 0.0;
    s.First();
  }
  for (int m = 1; m <= maxK; ++m) {
    Entry g = {0.0, 0.0, 0.0, 0.0};
    bool any = false, next = false;
    for (int b = 0; b < kL; ++b) {
      // A NaN from a zero energy stops a searching lane too.
      if (live[b] && (m > K[b] || (kSearch ? !(std::fabs(s.k[b]) <= 1.0) : !(s.energy[b] > 0.0)))) live[b] = false;
      g[b] = live[b] ? s.k[b] : 0.0;
      if (!live[b]) continue;
      lanes[b].g[m - 1] = g[b];
      reached[b] = m;
      any = true;
      next = next || m < K[b];
    }
    if (!any) break;
    s.Advance(m, g, next);
    if (!kSearch) continue;
    for (int b = 0; b < kL; ++b) {
      const double coefBits = 0.1 * weight * m;
      if (!live[b] || !OrderSearchCostMayBeBelow(n[b], s.energy[b], coefBits, bestCost[b])) continue;
      const int32_t cost = OrderSearchCost(n[b], s.energy[b], coefBits);
      if (cost < bestCost[b]) {
        bestCost[b] = cost;
        best[b] = m;
      }
    }
  }
  for (int b = 0; b < count; ++b) {
    if (kSearch) {
      lanes[b].order = best[b];
      continue;
    }
    for (int m = reached[b]; m < lanes[b].K; ++m) lanes[b].g[m] = 0.0;
    lanes[b].order = lanes[b].K < 0 ? 0 : lanes[b].K;
  }
}

void SelectOrdersPortable(OrderSearchLane* lanes, int count, int32_t rate, OrderSearchLanesWork& work) {
  RecursionsBody<true>(lanes, count, rate, work);
}

void LevinsonDurbinsPortable(OrderSearchLane* lanes, int count, OrderSearchLanesWork& work) {
  RecursionsBody<false>(lanes, count, 0, work);
}

#if ORVANE_ISA_VARIANTS
ORVANE_TARGET_AVX2 void SelectOrdersAvx2(OrderSearchLane* lanes, int count, int32_t rate,
                                         OrderSearchLanesWork& work) {
  RecursionsBody<true>(lanes, count, rate, work);
}

ORVANE_TARGET_AVX2 void LevinsonDurbinsAvx2(OrderSearchLane* lanes, int count, OrderSearchLanesWork& work) {
  RecursionsBody<false>(lanes, count, 0, work);
}
#endif

}  // namespace

void SelectOrders(OrderSearchLane* lanes, int count, int32_t rate, OrderSearchLanesWork& work) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return SelectOrdersAvx2(lanes, count, rate, work);
#endif
  SelectOrdersPortable(lanes, count, rate, work);
}

void LevinsonDurbins(OrderSearchLane* lanes, int count, OrderSearchLanesWork& work) {
#if ORVANE_ISA_VARIANTS
  if (IsaEnabled() & kIsaAvx2) return LevinsonDurbinsAvx2(lanes, count, work);
#endif
  LevinsonDurbinsPortable(lanes, count, work);
}
