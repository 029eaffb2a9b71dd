#pragma once
// Test signals for the RLS-LMS tests: noise of a given width and sines with a
// little noise, as whole frames of one channel.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace rlslms_test {

// n samples of uniform noise over the full range of `bits` (2..32) bits.
inline std::vector<int32_t> Noise(std::mt19937& rng, int n, int bits) {
  const int64_t half = int64_t{1} << (bits - 1);
  std::uniform_int_distribution<int64_t> d(-half, half - 1);
  std::vector<int32_t> x(n);
  for (auto& v : x) v = static_cast<int32_t>(d(rng));
  return x;
}

// Two sines and a little noise at about a quarter of full scale.
inline std::vector<int32_t> Sine(std::mt19937& rng, int n, int bits, double phase = 0) {
  std::normal_distribution<double> noise(0, 1);
  const double a = std::ldexp(1.0, bits - 3);
  std::vector<int32_t> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = static_cast<int32_t>(std::lround(a * std::sin(0.031 * i + phase) + 0.4 * a * std::sin(0.17 * i) +
                                            noise(rng) * a / 256));
  return x;
}

}  // namespace rlslms_test
