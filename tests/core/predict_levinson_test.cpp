#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/autocorrelation.h"
#include "core/levinson.h"
#include "core/window.h"
#include "predict_signals.h"

namespace {

using predict_test::ArSignal;
using predict_test::PolePairs;

TEST(PredictLevinson, FirstOrderProcessAndSignConvention) {
  // R[m] = rho^m: g[1] = -rho, every later reflection 0.
  const double rho = 0.8;
  std::vector<double> R(9), g(8);
  for (int m = 0; m <= 8; ++m) R[m] = std::pow(rho, m);
  LevinsonDurbin(R.data(), 8, g.data());
  EXPECT_NEAR(g[0], -rho, 1e-12);
  for (int m = 1; m < 8; ++m) EXPECT_NEAR(g[m], 0.0, 1e-12) << m;
}

TEST(PredictLevinson, SecondOrderMatchesTheNormalEquations) {
  const double R[3] = {10.0, 6.0, 1.0};
  double g[2];
  LevinsonDurbin(R, 2, g);
  EXPECT_NEAR(g[0], -0.6, 1e-12);
  // Order-2 predictor from the 2x2 normal equations; its last coefficient is g[2].
  const double det = R[0] * R[0] - R[1] * R[1];
  const double a2 = -(R[0] * R[2] - R[1] * R[1]) / det;
  EXPECT_NEAR(g[1], a2, 1e-12);
}

TEST(PredictLevinson, SilentEnergyGivesZerosNotNaN) {
  std::vector<double> R(6, 0.0), g(5, 1.0);
  LevinsonDurbin(R.data(), 5, g.data());
  for (double v : g) EXPECT_EQ(v, 0.0);
  std::vector<double> w(50, 0.0), Rs(11);
  EXPECT_EQ(SelectOrder(w.data(), 50, 10, 44100, Rs.data(), nullptr, g.data()), 0);
}

TEST(PredictOrderSearch, ParametersByRate) {
  struct Case {
    int32_t rate;
    int window, weight;
  } cases[] = {{0, kWindowHann, 60},           {8000, kWindowTaperedSine4, 34},   {48000, kWindowTaperedSine4, 34},
               {48001, kWindowTaperedHann4, 46}, {96000, kWindowTaperedHann4, 46}, {96001, kWindowTaperedHann4, 54},
               {192000, kWindowTaperedHann4, 54}};
  for (const auto& c : cases) {
    EXPECT_EQ(OrderSearchWindow(c.rate), c.window) << c.rate;
    EXPECT_EQ(OrderSearchWeight(c.rate), c.weight) << c.rate;
  }
  EXPECT_TRUE(OrderSearchUsesFft(44100, 100));
  EXPECT_TRUE(OrderSearchUsesFft(0, 1023));
  EXPECT_FALSE(OrderSearchUsesFft(44100, 99));
  EXPECT_FALSE(OrderSearchUsesFft(48001, 500));
}

// The bound that spares the logarithm: never "not below" for a cost that is
// below (energies near 1, at every exponent, in every mantissa bucket, and
// the special values), and "not below" for every best a little under the
// cost: within a bucket log2 varies by at most log2(1 + 1/256), n/2 of that
// is under 0.003 n bits, and the margin is one bit and 1e-9 of the cost.
TEST(PredictOrderSearch, CostBoundNeverHidesALowerCost) {
  std::mt19937_64 rng(9);
  std::vector<double> energies = {0.0, -1.0, 0.5, 1.0, std::nextafter(1.0, 2.0), 1.0 + 1e-12, 2.0, 3.0,
                                  std::nextafter(2.0, 1.0), 1e300, std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(), std::nan(""),
                                  std::numeric_limits<double>::denorm_min()};
  for (int i = 0; i < 20000; ++i) {
    const double mantissa = 1.0 + std::ldexp(static_cast<double>(rng() >> 12), -52);
    energies.push_back(std::ldexp(mantissa, static_cast<int>(rng() % 1100) - 60));
  }
  for (const double e : energies)
    for (const int n : {1, 2, 63, 640, 4096, 20480, 65535})
      for (const double coefBits : {0.0, 3.4, 0.1 * 54 * 1023}) {
        const int32_t cost = OrderSearchCost(n, e, coefBits);
        const int64_t tight = -static_cast<int64_t>(std::ceil(2.0 + 0.003 * n + 1e-9 * cost));
        for (const int64_t d : {tight, int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{2}, int64_t{100000}}) {
          const int64_t best = static_cast<int64_t>(cost) + d;
          if (best < 0 || best > INT32_MAX) continue;
          const bool may = OrderSearchCostMayBeBelow(n, e, coefBits, static_cast<int32_t>(best));
          const auto where = [&] {
            return "e " + std::to_string(e) + ", n " + std::to_string(n) + ", bits " + std::to_string(coefBits) +
                   ", best " + std::to_string(best);
          };
          if (cost < best) {
            ASSERT_TRUE(may) << where();
          }
          if (d == tight && e > 1.0 && std::isfinite(e) && cost < INT32_MAX) {
            ASSERT_FALSE(may) << where();
          }
        }
      }
}

int SearchOrder(const std::vector<int32_t>& x, int K, int32_t rate, FftAutocorrelator* fft) {
  const int n = static_cast<int>(x.size());
  std::vector<double> w(n), R(K + 1), g(K);
  ApplyWindow(x.data(), n, OrderSearchWindow(rate), w.data());
  return SelectOrder(w.data(), n, K, rate, R.data(), fft, g.data());
}

TEST(PredictOrderSearch, FindsTheOrderOfAutoregressiveSignals) {
  std::mt19937 rng(7);
  FftAutocorrelator fft;
  ASSERT_TRUE(fft.Init(4096 + 150));
  for (int pairs : {1, 2, 4, 8}) {
    std::vector<std::pair<double, double>> poles;
    for (int k = 0; k < pairs; ++k) poles.push_back({0.95, 0.3 + 0.6 * k});
    const auto a = PolePairs(poles);
    const auto x = ArSignal(rng, 4096, a, 100.0, 24);
    for (int32_t rate : {0, 44100, 96000, 192000}) {
      // The true order, or a little above where noise happens to pay.
      const int time = SearchOrder(x, 40, rate, nullptr);
      EXPECT_GE(time, 2 * pairs) << "rate " << rate;
      EXPECT_LE(time, 2 * pairs + 4) << "rate " << rate;
      // K >= 100 (the FFT path at rates up to 48000) sees the same
      // autocorrelation up to rounding, so the same order.
      EXPECT_EQ(SearchOrder(x, 150, rate, &fft), SearchOrder(x, 150, rate, nullptr)) << "rate " << rate;
    }
  }
  // White noise: nothing to predict.
  const auto noise = predict_test::RandomSignal(rng, 4096, 16);
  EXPECT_LE(SearchOrder(noise, 40, 44100, nullptr), 1);
}

TEST(PredictOrderSearch, CoefficientsAgreeWithTheFixedOrderRecursion) {
  std::mt19937 rng(8);
  const auto x = ArSignal(rng, 2048, PolePairs({{0.9, 0.5}, {0.8, 2.0}}), 50.0, 16);
  const int n = 2048, K = 30;
  std::vector<double> w(n), R(K + 1), g(K), gFixed(K);
  ApplyWindow(x.data(), n, OrderSearchWindow(44100), w.data());
  const int P = SelectOrder(w.data(), n, K, 44100, R.data(), nullptr, g.data());
  ASSERT_GT(P, 0);
  AutocorrelateRef(w.data(), n, K, R.data());
  LevinsonDurbin(R.data(), K, gFixed.data());
  for (int m = 0; m < P; ++m) EXPECT_NEAR(g[m], gFixed[m], 1e-9) << m;
}

}  // namespace
