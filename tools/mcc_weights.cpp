/*
 * Fits a slave residual with neighbouring samples of its master. One pass accumulates the normal
 * equations, a Cholesky solve gives real-valued weights, and each is rounded to a table index;
 * both public solvers share this path.
 */
#include "tools/mcc_weights.h"

#include <cmath>

#include "core/cholesky.h"
#include "tools/mcc_taps.h"

namespace {

void SolveWeights(const int32_t* m, const int32_t* s, int n, int mode, int lag, int32_t* index) {
  int offset[kMccWeights];
  const int taps = MccTapOffsets(mode, lag, offset);
  const MccTapRange range = MccRangeFor(n, mode == kMccSixTap ? lag : 0);
  double A[kMccWeights * kMccWeights] = {};
  double r[kMccWeights] = {};
  for (int i = range.begin; i < range.end; ++i) {
    double t[kMccWeights];
    for (int a = 0; a < taps; ++a) t[a] = double(m[i + offset[a]]);
    const double target = double(s[i]);
    for (int a = 0; a < taps; ++a) {
      r[a] += target * t[a];
      // Only the lower triangle is filled. The row length is taps, so a three-tap system occupies
      // just the first nine elements.
      for (int b = 0; b <= a; ++b) A[a * taps + b] += t[a] * t[b];
    }
  }
  double w[kMccWeights];
  CholeskySolve(A, r, taps, w);
  for (int a = 0; a < taps; ++a) index[a] = MccQuantiseWeight(w[a]);
}

}  // namespace

int32_t MccQuantiseWeight(double w) {
  // This test comes first because a NaN passes both limits and its conversion to an integer is
  // undefined.
  if (std::isnan(w)) return kMccZeroWeight;
  if (w > 1.6) w = 1.6;
  if (w < -1.5) w = -1.5;
  // Indices fall as weights rise: 0.25 gives floor(3.0) = 3, hence index 13.
  if (w > 0) return kMccZeroWeight - static_cast<int32_t>(std::floor(10.0 * w + 0.5));
  return kMccZeroWeight + static_cast<int32_t>(std::floor(10.0 * std::fabs(w) + 0.5));
}

void MccWeights3(const int32_t* m, const int32_t* s, int n, int32_t index[3]) {
  SolveWeights(m, s, n, kMccThreeTap, 0, index);
}

void MccWeights6(const int32_t* m, const int32_t* s, int n, int lag, int32_t index[6]) {
  SolveWeights(m, s, n, kMccSixTap, lag, index);
}
