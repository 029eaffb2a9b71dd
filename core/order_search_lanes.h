#pragma once
#include <cstdint>

#include "core/format_limits.h"

// The Levinson-Durbin recursion of several blocks at once, for the adaptive
// order search and for fixed orders. One recursion is bound by its chain of
// dependent additions (each step waits for the previous reflection, and each
// reflection for its partial sums); run side by side, the recursions of four
// blocks fill each other's gaps. Every block keeps exactly its own
// arithmetic: lane b gives the bits SelectOrder (or LevinsonDurbin) gives the
// block alone (the same reflections from the same four partial sums, the
// same updates, costs and stops), whatever the other lanes hold and wherever
// they stop.

constexpr int kOrderSearchLanes = 4;

// One block of a batch.
struct OrderSearchLane {
  int n = 0;                  // samples of the block
  int K = 0;                  // order limit (the recursion stops at 1023 as the single ones do)
  const double* R = nullptr;  // R[0..K] (from OrderSearchAutocorrelation for the search)
  double* g = nullptr;        // receives the coefficients (room for K values)
  int order = 0;              // result: the order chosen (K with a fixed order)
};

// Working memory of the recursions (about 100 kB): the predictors and lags of
// the lanes side by side, entry j of lane b at [j * kOrderSearchLanes + b].
// Allocate once and reuse.
struct OrderSearchLanesWork {
  static constexpr int kSpan = (kMaxPredictionOrder + 2) * kOrderSearchLanes;
  alignas(32) double a[2][kSpan];  // the predictor, and the next one made from it
  alignas(32) double rr[kSpan];    // R[1..K] (0 beyond a lane's K)
};

// SelectOrder's recursion and choice for count (1..4) blocks from their
// autocorrelations, with the window's rate argument `rate`: fills each lane's
// g and order.
void SelectOrders(OrderSearchLane* lanes, int count, int32_t rate, OrderSearchLanesWork& work);

// LevinsonDurbin's recursion for count (1..4) blocks from their lags: each
// lane's g[0..K-1] the bits of LevinsonDurbin(R, K, g) (n unused), order K.
void LevinsonDurbins(OrderSearchLane* lanes, int count, OrderSearchLanesWork& work);
