#include "tools/ltp_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/cholesky.h"
#include "core/cross_correlation.h"
#include "tools/ltp_kernels.h"
#include "tools/ltp_gain_table.h"

int LtpCandidateCount(int n, int order, int64_t rate) {
  const int start = LtpStartOffset(order);
  int range = LtpLagRange(rate);
  const int window = std::min(n, kLtpHistoryLength);
  if (start + range > window - 3) range = window - start - 3;
  if (n <= start || range <= 0) return 0;
  return range;
}

int16_t LtpQuantiseOuterGain(double g) {
  if (std::isnan(g)) return 0;
  const double v = g > 0 ? 16.0 * g + 0.5 : 16.0 * g - 0.5;
  if (v >= 8.0) return 8;
  if (v <= -8.0) return -8;
  return static_cast<int16_t>(v);  // truncates toward zero
}

int16_t LtpQuantiseMiddleGain(double g) {
  const double y = 256.0 * g + 0.5;
  for (int i = kLtpGainTableSize - 1; i >= 1; --i)
    if (LtpGainTable[i - 1] + LtpGainTable[i] < y) return static_cast<int16_t>(i);
  return 0;
}

bool LtpSearch(const int32_t* e, int n, int order, int64_t rate, LtpChannelState& st) {
  st.ltpLagCode = 0;
  for (int16_t& g : st.ltpGainCode) g = 0;
  const int start = LtpStartOffset(order);
  const int range = LtpCandidateCount(n, order, rate);
  if (range == 0) return false;
  const int span = start + range;  // M: the furthest lag is M - 1

  // Companding: x = v / (sqrt|v| / D + 1) with D = 5 sqrt(mean |v|), the
  // mean taken over the block and the M zeros before it.
  double sumAbs = 0.0;
  for (int i = 0; i < n; ++i) sumAbs += std::fabs(static_cast<double>(e[i]));
  const double mean = sumAbs / (n + span);
  if (mean == 0.0) return false;
  const double d = 5.0 * std::sqrt(mean);
  const int pad = span + 2;
  const size_t size = static_cast<size_t>(pad) + static_cast<size_t>(n) + kCorrelationPad;
  if (st.companded.size() < size) st.companded.resize(size);
  std::fill(st.companded.begin(), st.companded.begin() + pad, 0.0);
  double* x = st.companded.data() + pad;  // x[-pad .. -1] and x[n .. n + kCorrelationPad - 1] are zero
  LtpCompand(e, n, d, x);
  std::fill(x + n, x + n + kCorrelationPad, 0.0);

  // Lag: the best c^2 / u over the candidates with c >= 0, where c is the
  // correlation at the lag and u the energy of the lagged signal. Products
  // with the zeros before the block are left out (they add nothing); the
  // correlation at lag tau is the sum of x[i] x[i - tau] over i = tau..n-1,
  // in that order.
  if (st.correlation.size() < static_cast<size_t>(range)) st.correlation.resize(range);
  double* corr = st.correlation.data();
  CrossCorrelations(x, x, n, start, range, corr);
  double energy = 0.1;
  for (int i = 0; i + start < n; ++i) energy += x[i] * x[i];
  double best = -0.1;
  int lag = start;
  for (int tau = start; tau < span; ++tau) {
    const double c = corr[tau - start];
    const double score = c * (c / energy);
    if (score > best && c >= 0.0) {
      best = score;
      lag = tau;
    }
    const double leaving = x[n - 1 - tau];
    energy -= leaving * leaving;
  }
  st.ltpLagCode = static_cast<int16_t>(lag - start);

  // Gains: least squares of x[i] from x[i - lag - 2 .. i - lag + 2] over
  // i = 0..n-3.
  static_assert(kLtpTaps == 5, "the gain system has five taps");
  double A[kLtpTaps * kLtpTaps];
  double r[kLtpTaps];
  LtpGainSystem(x, n, lag, A, r);
  double g[kLtpTaps];
  CholeskySolve(A, r, kLtpTaps, g);
  for (int j = 0; j < kLtpTaps; ++j)
    st.ltpGainCode[j] = j == 2 ? LtpQuantiseMiddleGain(g[j]) : LtpQuantiseOuterGain(g[j]);
  return true;
}
