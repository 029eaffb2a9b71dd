#include "tools/mcc_lag.h"

#include <algorithm>

#include "core/cross_correlation.h"

namespace {

// Squared correlation of target[i] with reference[i + lag].
double Score(const int32_t* reference, const int32_t* target, int n, int lag) {
  double c = 0.0;
  if (lag >= 0) {
    for (int i = 0; i + lag < n; ++i) c += double(target[i]) * double(reference[i + lag]);
  } else {
    for (int i = 0; i - lag < n; ++i) c += double(reference[i]) * double(target[i - lag]);
  }
  return c * c;
}

int BestLag(const int32_t* reference, const int32_t* target, int n, int limit, int lag,
            double best) {
  for (int l = 3; l <= limit + 2; ++l) {
    const double s = Score(reference, target, n, l);
    if (s > best) {
      best = s;
      lag = l;
    }
  }
  for (int l = -(limit + 2); l <= -3; ++l) {
    const double s = Score(reference, target, n, l);
    if (s > best) {
      best = s;
      lag = l;
    }
  }
  return lag;
}

// The choice of BestLag from the correlations pos[m - 3] at lag m and neg[m
// - 3] at lag -m, m = 3 .. limit + 2, in the same order of candidates.
int PickLag(const double* pos, const double* neg, int limit, int lag, double best) {
  for (int l = 3; l <= limit + 2; ++l) {
    const double s = pos[l - 3] * pos[l - 3];
    if (s > best) {
      best = s;
      lag = l;
    }
  }
  for (int l = -(limit + 2); l <= -3; ++l) {
    const double s = neg[-l - 3] * neg[-l - 3];
    if (s > best) {
      best = s;
      lag = l;
    }
  }
  return lag;
}

}  // namespace

int MccPairLag(const int32_t* reference, const int32_t* target, int n, int lagRange) {
  return BestLag(reference, target, n, std::min(lagRange, n), 0, Score(reference, target, n, 0));
}

int MccLag(const int32_t* master, const int32_t* slave, int n, int lagRange) {
  return BestLag(master, slave, n, std::min(lagRange, n - 3), 3, 0.0);
}

namespace {

// The correlations of count lags from 3 up in both directions: fwd[m - 3] =
// sum of a[i] b[i + m], back[m - 3] = sum of b[i] a[i + m].
void BothDirections(const double* a, const double* b, int n, int count, std::vector<double>& work, double*& fwd,
                    double*& back) {
  if (work.size() < static_cast<size_t>(2 * count)) work.resize(2 * count);
  fwd = work.data();
  back = work.data() + count;
  CrossCorrelations(a, b, n, 3, count, fwd);
  CrossCorrelations(b, a, n, 3, count, back);
}

}  // namespace

void MccPairLags(const double* a, const double* b, int n, int lagRange, int* ab, int* ba, std::vector<double>& work) {
  const int limit = std::min(lagRange, n);
  // Reference a, target b: lag m correlates b[i] with a[i + m], lag -m a[i]
  // with b[i + m]; reference b, target a the other way round.
  double *corrAB, *corrBA;
  BothDirections(a, b, n, std::max(limit, 0), work, corrAB, corrBA);
  double c = 0.0;
  for (int i = 0; i < n; ++i) c += b[i] * a[i];
  *ab = PickLag(corrBA, corrAB, limit, 0, c * c);
  *ba = PickLag(corrAB, corrBA, limit, 0, c * c);
}

int MccLagOf(const double* master, const double* slave, int n, int lagRange, std::vector<double>& work) {
  const int limit = std::min(lagRange, n - 3);
  double *pos, *neg;
  BothDirections(slave, master, n, std::max(limit, 0), work, pos, neg);
  return PickLag(pos, neg, limit, 3, 0.0);
}
