#pragma once
// Test signals and coefficient sets for the prediction tests.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/parcor.h"

namespace predict_test {

// Uniform samples of the given width (8..32 bits), full scale.
inline std::vector<int32_t> RandomSignal(std::mt19937& rng, int n, int bits) {
  std::vector<int32_t> x(n);
  const int64_t lo = -(int64_t{1} << (bits - 1)), hi = (int64_t{1} << (bits - 1)) - 1;
  std::uniform_int_distribution<int64_t> d(lo, hi);
  for (auto& v : x) v = static_cast<int32_t>(d(rng));
  return x;
}

// White noise through the all-pole filter 1 / (1 + sum a[k] z^-(k+1)), scaled
// and clipped to the given width.
inline std::vector<int32_t> ArSignal(std::mt19937& rng, int n, const std::vector<double>& a,
                                     double noise, int bits) {
  std::normal_distribution<double> d(0.0, noise);
  std::vector<double> y(n + a.size(), 0.0);
  const double lim = std::ldexp(1.0, bits - 1) - 1.0;
  std::vector<int32_t> x(n);
  for (int i = 0; i < n; ++i) {
    double v = d(rng);
    for (size_t k = 0; k < a.size(); ++k) v -= a[k] * y[a.size() + i - 1 - k];
    y[a.size() + i] = v;
    x[i] = static_cast<int32_t>(std::lround(std::fmax(-lim, std::fmin(lim, v))));
  }
  return x;
}

// Direct-form coefficients of a stable all-pole filter with the given pole
// pairs (radius, angle), as a[1..2p] of 1 + sum a[k] z^-k.
inline std::vector<double> PolePairs(const std::vector<std::pair<double, double>>& poles) {
  std::vector<double> c{1.0};
  for (const auto& p : poles) {
    const double b1 = -2.0 * p.first * std::cos(p.second), b2 = p.first * p.first;
    std::vector<double> next(c.size() + 2, 0.0);
    for (size_t k = 0; k < c.size(); ++k) {
      next[k] += c[k];
      next[k + 1] += b1 * c[k];
      next[k + 2] += b2 * c[k];
    }
    c = next;
  }
  return std::vector<double>(c.begin() + 1, c.end());
}

// Random PARCOR indices whose direct form converts without overflow: the
// first two anywhere in -64..63, the rest in a range that shrinks with order.
inline void RandomValidCoefficients(std::mt19937& rng, int P, std::vector<int32_t>& par,
                                    std::vector<int32_t>& cof) {
  par.assign(P > 0 ? P : 1, 0);
  cof.assign(P > 0 ? P : 1, 0);
  for (int spread = 63;; spread = spread > 1 ? spread / 2 : 0) {
    const int wide = P > 64 ? spread / 4 : spread;
    std::uniform_int_distribution<int> first(-64, 63), rest(-wide - 1, wide);
    for (int m = 1; m <= P; ++m) par[m - 1] = ParcorValue(m, m <= 2 ? first(rng) : rest(rng));
    if (!ParcorToLpc(par.data(), P, cof.data())) return;
  }
}

}  // namespace predict_test
