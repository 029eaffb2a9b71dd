#pragma once
// Deterministic inputs for the kernel benchmarks: audio-like samples and
// residual-like values, so that the kernels see the value ranges and branch
// patterns of real coding rather than constants.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

// n samples of a band-limited, slowly varying signal (two resonances plus
// noise) at about -20 dBFS RMS of the given bit depth, with `history` samples in
// front of the first one (the returned vector holds history + n values).
inline std::vector<int32_t> AudioLike(int n, int history, int bits, uint32_t seed = 1) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  const double top = std::ldexp(1.0, bits - 1) - 1;
  const double scale = top * 0.18;  // RMS about -20 dBFS
  std::vector<int32_t> x(static_cast<size_t>(history) + n);
  double y1 = 0, y2 = 0, z1 = 0, z2 = 0;
  for (auto& s : x) {
    const double e = noise(rng);
    const double y = 1.92 * y1 - 0.96 * y2 + e;  // low resonance
    const double z = 0.60 * z1 - 0.85 * z2 + e;  // higher resonance
    y2 = y1; y1 = y; z2 = z1; z1 = z;
    const double v = std::lround(scale * (0.02 * y + 0.2 * z));
    s = static_cast<int32_t>(std::fmax(-top - 1, std::fmin(top, v)));
  }
  return x;
}

// n Laplacian residuals whose mean magnitude suits Rice parameter k, the
// distribution a well-predicted block leaves.
inline std::vector<int32_t> ResidualFor(unsigned k, int n, uint32_t seed = 2) {
  std::mt19937 rng(seed);
  const double mean = k == 0 ? 0.4 : std::ldexp(1.0, static_cast<int>(k)) / 1.386;
  std::exponential_distribution<double> mag(1.0 / mean);
  std::bernoulli_distribution sign(0.5);
  std::vector<int32_t> v(n);
  for (auto& x : v) {
    const auto a = static_cast<int32_t>(mag(rng));
    x = sign(rng) ? a : -a - 1;
  }
  return v;
}

}  // namespace bench
