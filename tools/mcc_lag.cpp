#include "tools/mcc_lag.h"

#include <algorithm>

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

}  // namespace

int MccPairLag(const int32_t* reference, const int32_t* target, int n, int lagRange) {
  return BestLag(reference, target, n, std::min(lagRange, n), 0, Score(reference, target, n, 0));
}

int MccLag(const int32_t* master, const int32_t* slave, int n, int lagRange) {
  return BestLag(master, slave, n, std::min(lagRange, n - 3), 3, 0.0);
}
