/*
 * Checks window shapes, the window cache, the real FFT and two fast autocorrelators. Expected
 * values come from closed formulas, a directly summed DFT or the plain AutocorrelateRef. Random
 * inputs use a fixed seed per test, so a failure repeats on the next run. Exact comparisons mark
 * results that must agree bit for bit, while tolerances allow for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "core/autocorrelation.h"
#include "core/fft.h"
#include "core/window.h"

namespace {

std::vector<double> Window(int n, int type) {
  std::vector<double> c(n);
  WindowCoefficients(n, type, c.data());
  return c;
}

TEST(PredictWindow, ShapesOfTheWindowsInUse) {
  const int n = 257;
  const auto hann = Window(n, kWindowHann);
  EXPECT_NEAR(hann[0], 0.0, 1e-12);
  EXPECT_NEAR(hann[128], 1.0, 1e-12);
  EXPECT_NEAR(hann[n - 1], 0.0, 1e-12);
  // The tolerance is tighter than the error of the rounded constant. 6.28318530718 exceeds 2 pi by
  // about 4e-13, which shifts this value by about 5e-14, so coefficients computed with a more
  // precise pi would fail here.
  EXPECT_NEAR(hann[64], 0.5 - 0.5 * std::cos(6.28318530718 * 64 / 256), 1e-15);

  // Tapered windows (taper 4): n/8 = 32 samples rise at each end, 1 between.
  for (int type : {kWindowTaperedSine4, kWindowTaperedHann4}) {
    const auto c = Window(n, type);
    EXPECT_NEAR(c[0], 0.0, 1e-12) << type;
    EXPECT_NEAR(c[n - 1], 0.0, 1e-9) << type;
    // The flat part runs from 32 to 224, which mirror each other around the centre at 128.
    for (int i = 32; i < n - 32; ++i) ASSERT_EQ(c[i], 1.0) << type << " at " << i;
    for (int i = 1; i < 32; ++i) {
      EXPECT_GT(c[i], c[i - 1]) << type << " rising at " << i;
      EXPECT_GT(c[n - 1 - i], c[n - i]) << type << " falling at " << i;
      EXPECT_NEAR(c[i], c[n - 1 - i], 1e-9) << type << " symmetric at " << i;
    }
  }
  const auto sine = Window(n, kWindowTaperedSine4);
  EXPECT_NEAR(sine[10], std::sin(4 * 3.14159265359 / 256 * 10), 1e-15);
}

TEST(PredictWindow, EveryTypeStaysWithinZeroAndOne) {
  for (int type = 0; type <= 14; ++type) {
    // Length 1 makes n - 1 zero, so a shape that divides by it without a special case would show
    // up as a non-finite value.
    for (int n : {1, 2, 3, 8, 100, 1024}) {
      const auto c = Window(n, type);
      for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(std::isfinite(c[i])) << type << " " << n;
        ASSERT_GE(c[i], -1e-9) << type << " " << n << " " << i;
        ASSERT_LE(c[i], 1.0 + 1e-9) << type << " " << n << " " << i;
      }
    }
  }
  EXPECT_EQ(Window(5, 2), std::vector<double>(5, 1.0));
  EXPECT_NEAR(Window(9, 1)[0], 0.08, 1e-12);   // Hamming
  EXPECT_NEAR(Window(9, 3)[0], 0.0, 1e-12);    // Blackman
  EXPECT_NEAR(Window(9, 4)[4], 1.0, 1e-12);    // sine
  EXPECT_EQ(Window(16, 13)[2], Window(16, 20)[2]);  // 13 and above are one shape
}

TEST(PredictWindow, ApplyAndCacheAgreeWithTheCoefficients) {
  std::mt19937 rng(1);
  std::vector<int32_t> x(600);
  for (auto& v : x) v = static_cast<int32_t>(rng());
  WindowCache cache;
  ASSERT_TRUE(cache.Init(600));
  // Enough (type, length) pairs to force the cache to start over several times.
  for (int round = 0; round < 3; ++round) {
    for (int type : {0, 6, 10}) {
      for (int n : {600, 300, 150, 75, 37, 18, 9, 599, 1}) {
        const auto c = Window(n, type);
        // The pointer is compared before the next Get, since a cache that starts over may reuse
        // the storage behind it.
        const double* cached = cache.Get(type, n);
        ASSERT_NE(cached, nullptr);
        ASSERT_TRUE(std::equal(c.begin(), c.end(), cached)) << type << " " << n;
        std::vector<double> out(n);
        ApplyWindow(x.data(), n, type, out.data());
        // Exact equality requires ApplyWindow to use the very coefficients that WindowCoefficients
        // returns, with a single multiplication per sample.
        for (int i = 0; i < n; ++i) ASSERT_EQ(out[i], c[i] * x[i]);
      }
    }
  }
  // The length given to Init is inclusive: 600 is served above, 601 and 0 yield null.
  EXPECT_EQ(cache.Get(0, 601), nullptr);
  EXPECT_EQ(cache.Get(0, 0), nullptr);
}

std::vector<double> RandomBlock(std::mt19937& rng, int n, double scale) {
  std::uniform_real_distribution<double> d(-scale, scale);
  std::vector<double> w(n);
  for (auto& v : w) v = d(rng);
  return w;
}

TEST(PredictAutocorrelation, FastLagsMatchReference) {
  std::mt19937 rng(2);
  for (int n : {1, 2, 7, 8, 9, 63, 1000, 4096}) {
    for (int K : {0, 1, 10, 20, 40}) {
      const auto w = RandomBlock(rng, n, 32768.0);
      std::vector<double> R(K + 1), ref(K + 1);
      Autocorrelate(w.data(), n, K, R.data());
      AutocorrelateRef(w.data(), n, K, ref.data());
      for (int i = 0; i <= K; ++i) {
        // Lag 0 is the block's energy and bounds the magnitude of every other lag. The error is
        // measured against it because a lag whose terms cancel may be close to zero.
        ASSERT_NEAR(R[i], ref[i], 1e-12 * ref[0]) << n << " " << K << " " << i;
        // From lag n on no two samples overlap, so with n = 1 and K = 40 lags 1 to 40 must be
        // exactly zero.
        if (i >= n) {
          ASSERT_EQ(R[i], 0.0);
        }
      }
    }
  }
}

TEST(PredictFft, ForwardMatchesTheDftAndInverseRestores) {
  std::mt19937 rng(3);
  RealFft fft;
  ASSERT_TRUE(fft.Init(256));
  for (int m : {4, 8, 16, 64, 256}) {
    const auto x = RandomBlock(rng, m, 1.0);
    auto d = x;
    fft.Forward(d.data(), m);
    const double pi = std::acos(-1.0);
    for (int k = 0; k <= m / 2; ++k) {
      std::complex<double> s = 0;
      for (int t = 0; t < m; ++t) s += x[t] * std::polar(1.0, -2 * pi * k * t / m);
      // Bins 0 and m / 2 of a real signal have no imaginary part, so they share d[0] and d[1]. The
      // others are stored as real, imaginary pairs: for m = 8, bin 3 is in d[6] and d[7].
      const std::complex<double> got = k == 0 ? d[0] : k == m / 2 ? d[1] : std::complex<double>(d[2 * k], d[2 * k + 1]);
      ASSERT_NEAR(got.real(), s.real(), 1e-9) << m << " " << k;
      ASSERT_NEAR(got.imag(), s.imag(), 1e-9) << m << " " << k;
    }
    // The result is compared unscaled, so Inverse itself must include the 1 / m factor.
    fft.Inverse(d.data(), m);
    for (int t = 0; t < m; ++t) ASSERT_NEAR(d[t], x[t], 1e-12) << m << " " << t;
  }
}

TEST(PredictFft, AutocorrelationEqualsTimeDomain) {
  std::mt19937 rng(4);
  FftAutocorrelator fa;
  ASSERT_TRUE(fa.Init(8192 + 1023));
  // Spans padded to powers of two (1024, 16384 ...) and to 3 * 2^b (12 up to
  // 12288, the largest prepared), some of them exactly.
  struct Case {
    int n, K;
  } cases[] = {{808, 100}, {1000, 120}, {2048, 255}, {4096, 1023}, {8192, 1023}, {50, 200}, {3, 1},
               {5, 7},     {1300, 236}, {2560, 319}, {5120, 639}, {11265, 1023}, {12000, 288}};
  for (const auto& c : cases) {
    // Full-scale 24-bit samples under a window, as the order search sees them.
    const auto w = RandomBlock(rng, c.n, 8388607.0);
    // With n = 50 and K = 200 most lags lie past the block, and the reference there is zero.
    std::vector<double> R(c.K + 1), ref(c.K + 1);
    ASSERT_TRUE(fa.Autocorrelate(w.data(), c.n, c.K, R.data()));
    AutocorrelateRef(w.data(), c.n, c.K, ref.data());
    for (int i = 0; i <= c.K; ++i) ASSERT_NEAR(R[i], ref[i], 1e-10 * ref[0]) << c.n << " " << c.K << " " << i;
  }
  // Beyond the prepared span (rounded up to 12288): refused, not overrun.
  std::vector<double> R(1024);
  const auto big = RandomBlock(rng, 16000, 1.0);
  EXPECT_FALSE(fa.Autocorrelate(big.data(), 16000, 1023, R.data()));
  // 11300 + 1000 = 12300 is just 12 over the limit, whereas 11265 + 1023 above fills 12288 exactly
  // and is accepted.
  EXPECT_FALSE(fa.Autocorrelate(big.data(), 11300, 1000, R.data()));
}

}  // namespace
