// Every compiled variant of every optimised kernel, forced in turn, against
// its reference: the integer kernels against their plain versions, the
// floating-point kernels bit for bit against their portable variant (the
// encoder's decisions, and so its output, must not depend on the processor).
// A variant this processor cannot run is reported as skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/autocorrelation.h"
#include "core/bgmc.h"
#include "core/bit_reader.h"
#include "core/bit_writer.h"
#include "core/crc32.h"
#include "core/cross_correlation.h"
#include "core/fft.h"
#include "core/fft_ref.h"
#include "core/levinson.h"
#include "core/order_search_lanes.h"
#include "core/lpc_filter.h"
#include "core/lpc_residual_long.h"
#include "core/magnitude_sum.h"
#include "core/parcor.h"
#include "core/predict_signals.h"
#include "core/rice.h"
#include "core/window.h"
#include "isa_variants.h"

namespace {

using isa_test::IsaScope;
using isa_test::Variant;

class KernelVariant : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override { ORVANE_REQUIRE_VARIANT(GetParam()); }
  unsigned Mask() const { return GetParam().mask; }
};

// A windowed-looking block: an AR signal scaled into doubles.
std::vector<double> Block(std::mt19937& rng, int n) {
  const auto x = predict_test::ArSignal(rng, n, predict_test::PolePairs({{0.97, 0.3}, {0.8, 1.9}}), 3000.0, 20);
  std::vector<double> w(x.begin(), x.end());
  for (int i = 0; i < n; ++i) w[i] *= 0.5 - 0.5 * std::cos(6.283185307179586 * (i + 0.5) / n);
  return w;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TEST_P(KernelVariant, PredictionFiltersMatchTheirReference) {
  IsaScope scope(Mask());
  std::mt19937 rng(11);
  constexpr int kHistory = 1023;
  // Every order with a kernel of its own, the AVX2 batch boundaries, long orders.
  const int orders[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 12, 15, 16, 17, 23, 24, 25, 31, 32, 33, 64, 100, 255, 511, 1000, 1023};
  const int lengths[] = {0, 1, 7, 8, 9, 63, 64, 65, 333, 1024, 2600};
  // Sample widths whose neighbour differences fit in 32 bits or not, widths
  // at the edge of the sums exact in doubles (24 bits in, 25 out), and
  // 16-bit samples with a run at full scale (the filters change their way of
  // summing where a difference or a sum does not fit).
  enum Kind { k16, k24, k25, k32, kBurst };
  const int width[] = {16, 24, 25, 32, 16};
  for (int P : orders)
    for (int n : lengths)
      for (Kind kind : {k16, k24, k25, k32, kBurst}) {
        if (n == 2600 && P % 4 != 3) continue;
        std::vector<int32_t> par, cof;
        predict_test::RandomValidCoefficients(rng, P, par, cof);
        auto buf = predict_test::RandomSignal(rng, kHistory + n, width[kind]);
        if (kind == kBurst) {
          const auto loud = predict_test::RandomSignal(rng, 40, 32);
          std::copy(loud.begin(), loud.end(), buf.begin() + (kHistory + n) * 3 / 5);
        }
        const int32_t* x = buf.data() + kHistory;
        std::vector<int32_t> e(n), eRef(n);
        ComputeResidual(x, n, P, cof.data(), e.data());
        ComputeResidualRef(x, n, P, cof.data(), eRef.data());
        ASSERT_EQ(e, eRef) << "residual, order " << P << ", " << n << " samples, kind " << kind;
        auto fast = buf, ref = buf;
        std::copy(e.begin(), e.end(), fast.begin() + kHistory);
        std::copy(e.begin(), e.end(), ref.begin() + kHistory);
        Synthesize(fast.data() + kHistory, n, P, cof.data());
        SynthesizeRef(ref.data() + kHistory, n, P, cof.data());
        ASSERT_EQ(fast, ref) << "synthesis, order " << P << ", " << n << " samples, kind " << kind;
      }
}

TEST_P(KernelVariant, LongOrderResidualMatchesItsReferenceAtTheEdgeOfDoubles) {
  // The long orders' sums in doubles are exact while sum |cof| * max |x| <
  // 2^50. Samples of the largest width with coefficients that put that
  // product just below the bound, one output's inputs lined up with the
  // coefficients' signs so that its sum reaches it (taken in doubles where
  // that variant runs); just at the bound; and full-scale coefficients whose
  // product overflows 64 bits (sums far beyond what doubles hold). Orders
  // on both sides of the change from direct taps to phases, none a multiple
  // of the batches; lengths around the batches and across chunks.
  IsaScope scope(Mask());
  std::mt19937 rng(31);
  constexpr int kHistory = 1023;
  constexpr uint64_t kBound = uint64_t{1} << 50;
  const bool doubles = (Mask() & kIsaX86V3) != 0;
  enum Kind { kInside, kAtBound, kWide };
  for (int P : {13, 14, 15, 61, 95, 96, 97, 98, 130, 257, 510, 1021, 1022, 1023})
    for (int n : {1, 31, 33, 63, 65, 129, 1000, 2051})
      for (Kind kind : {kInside, kAtBound, kWide}) {
        // sum |cof| = target: just below 2^50 / peak, at or just above it, or
        // (for the orders that can reach it) the product just above 2^64
        constexpr int32_t peak = (1 << 24) - 1;
        const uint64_t target = kind == kInside    ? (kBound - 1) / peak
                                : kind == kAtBound ? (kBound + peak - 1) / peak
                                : P >= 512         ? ~uint64_t{0} / peak + 1
                                                   : uint64_t{INT32_MAX} * P;
        // magnitudes about target / P, raised and lowered in pairs, random signs
        const uint64_t base = target / P;
        std::uniform_int_distribution<uint64_t> delta(0, base <= (1u << 30) ? base / 2 : 0);
        std::vector<uint64_t> mag(P, base);
        mag[0] += target % P;
        for (int j = 1; j + 1 < P; j += 2) {
          const uint64_t dm = delta(rng);
          mag[j] += dm;
          mag[j + 1] -= dm;
        }
        std::vector<int32_t> cof(P);
        for (int j = 0; j < P; ++j) cof[j] = static_cast<int32_t>(rng() % 2 ? mag[j] : 0 - mag[j]);
        std::uniform_int_distribution<int32_t> d(-peak, peak);
        std::vector<int32_t> buf(kHistory + n);
        for (auto& v : buf) v = d(rng);
        buf[kHistory + n / 2] = rng() % 2 ? peak : -peak;
        const int lined = n / 3;  // its inputs are +-peak with the signs of the coefficients
        for (int j = 1; j <= P; ++j) buf[kHistory + lined - j] = cof[j - 1] < 0 ? -peak : peak;
        const int32_t* x = buf.data() + kHistory;
        std::vector<int32_t> e(n), eRef(n);
        ComputeResidualRef(x, n, P, cof.data(), eRef.data());
        ComputeResidual(x, n, P, cof.data(), e.data());
        ASSERT_EQ(e, eRef) << "order " << P << ", " << n << " samples, kind " << kind;
        if (kind == kInside && doubles) {
          std::fill(e.begin(), e.end(), 0);
          ASSERT_EQ(ComputeResidualLongDoubles(x, n, P, cof.data(), e.data()), n) << "order " << P;
          ASSERT_EQ(e, eRef) << "order " << P << ", " << n << " samples, in doubles";
        }
      }
}

TEST_P(KernelVariant, ShortOrderSynthesisMatchesItsReference) {
  // Every short order at the lengths around the 16-sample groups, from real
  // residuals (outputs that stay in range) and from full-scale samples and
  // coefficients (outputs that wrap, where the fast kernel hands over).
  IsaScope scope(Mask());
  std::mt19937 rng(23);
  constexpr int kHistory = 16;
  for (int P = 1; P <= 16; ++P)
    for (int n : {0, 1, 31, 32, 33, 47, 48, 63, 64, 65, 1000})
      for (int kind = 0; kind < 3; ++kind) {
        std::vector<int32_t> par, cof;
        predict_test::RandomValidCoefficients(rng, P, par, cof);
        auto buf = predict_test::RandomSignal(rng, kHistory + n, kind == 0 ? 16 : 32);
        if (kind == 2) {
          for (auto& c : cof) c = static_cast<int32_t>(rng());
          cof[rng() % P] = rng() % 2 ? INT32_MIN : INT32_MAX;
        }
        auto fast = buf, ref = buf;
        if (kind == 0) {  // the residual of the signal: synthesis gives it back
          std::vector<int32_t> e(n);
          ComputeResidualRef(buf.data() + kHistory, n, P, cof.data(), e.data());
          std::copy(e.begin(), e.end(), fast.begin() + kHistory);
          std::copy(e.begin(), e.end(), ref.begin() + kHistory);
        }
        Synthesize(fast.data() + kHistory, n, P, cof.data());
        SynthesizeRef(ref.data() + kHistory, n, P, cof.data());
        ASSERT_EQ(fast, ref) << "order " << P << ", " << n << " samples, kind " << kind;
        if (kind == 0) {
          ASSERT_EQ(fast, buf) << "order " << P << ", " << n << " samples";
        }
      }
}

TEST_P(KernelVariant, LongSynthesisMatchesItsReferenceWhereSamplesGrowMidBlock) {
  // Quiet samples, then from `at` on a residual that drives the samples far
  // out: wide residuals under valid coefficients, or a single step under
  // full-scale ones (samples that soon wrap). The long filters sum in a
  // narrower way while the samples are small and must hand over to the wide
  // one there without changing a sample; a loud history starts wide.
  IsaScope scope(Mask());
  std::mt19937 rng(29);
  constexpr int kHistory = 1023;
  struct Case {
    int P, n, at;
    bool fullScale, loudHistory;
  };
  const Case cases[] = {
      {17, 333, 0, false, false},    {24, 1000, 13, false, false},  {100, 1000, 700, false, false},
      {257, 2601, 1285, false, false}, {1023, 2600, 1029, false, false}, {31, 1000, 3, true, false},
      {255, 1000, 400, true, false},   {1023, 2601, 2000, true, false},  {1000, 1000, 500, false, true},
      {195, 1001, 500, false, false},  {258, 999, 17, false, false},     {193, 1000, 300, true, false},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> par, cof;
    predict_test::RandomValidCoefficients(rng, c.P, par, cof);
    if (c.fullScale)
      for (auto& v : cof) v = static_cast<int32_t>(rng());
    auto buf = predict_test::RandomSignal(rng, kHistory + c.n, 12);
    if (c.loudHistory)
      for (int k = kHistory - c.P; k < kHistory; k += 97) buf[k] = 1 << 26;
    if (c.fullScale) std::fill(buf.begin(), buf.end(), 0);
    const auto wide = predict_test::RandomSignal(rng, c.n, 28);
    for (int i = c.at; i < c.n; ++i) buf[kHistory + i] = c.fullScale ? (i == c.at) : wide[i];
    auto fast = buf, ref = buf;
    Synthesize(fast.data() + kHistory, c.n, c.P, cof.data());
    SynthesizeRef(ref.data() + kHistory, c.n, c.P, cof.data());
    ASSERT_EQ(fast, ref) << "order " << c.P << ", " << c.n << " samples, from " << c.at;
  }
}

TEST_P(KernelVariant, LongSynthesisIsExactUpToItsSampleBound) {
  // The long orders sum in doubles while every sample stays below
  // B = (2^52 - 1) / W + 1, W = sum |cof| + 2 sum |cof[2l-1] + cof[2l]|
  // (the sums of the pairs of taps). Large coefficients put B below 2^24;
  // a history at +-M with the signs of the taps gives the first output the
  // largest sum, and one sample of +-M' in the block: with M, M' on either
  // side of B the result must be the signal, the wide sums taking over.
  IsaScope scope(Mask());
  std::mt19937 rng(31);
  constexpr int kHistory = 1023;
  const int n = 997;
  for (const auto& [P, bits] : {std::pair{197, 21}, std::pair{1023, 19}}) {
    std::vector<int32_t> cof(P);
    std::uniform_int_distribution<int32_t> d(-(1 << bits), 1 << bits);
    for (auto& v : cof) v = d(rng);
    int64_t w = 0;
    for (int j = 0; j < P; ++j) w += std::abs(int64_t{cof[j]});
    for (int j = -1; j < P; j += 2) w += 2 * std::abs((j >= 0 ? int64_t{cof[j]} : 0) + (j + 1 < P ? cof[j + 1] : 0));
    const int32_t B = static_cast<int32_t>(((int64_t{1} << 52) - 1) / w + 1);
    ASSERT_LT(B, 1 << 24);
    for (const auto& [history, peak] : {std::pair{B - 1, B - 1}, std::pair{B - 1, B}, std::pair{B - 1, -B},
                                        std::pair{B, B - 1}, std::pair{B - 2, 1 - B}}) {
      std::vector<int32_t> signal(kHistory + n);
      for (int j = 1; j <= P; ++j) signal[kHistory - j] = cof[j - 1] < 0 ? -history : history;
      std::uniform_int_distribution<int32_t> s(2 - B, B - 2);
      for (int i = 0; i < n; ++i) signal[kHistory + i] = s(rng);
      signal[kHistory + 613] = peak;
      auto fast = signal;
      ComputeResidualRef(signal.data() + kHistory, n, P, cof.data(), fast.data() + kHistory);
      auto ref = fast;
      Synthesize(fast.data() + kHistory, n, P, cof.data());
      SynthesizeRef(ref.data() + kHistory, n, P, cof.data());
      ASSERT_EQ(ref, signal) << "order " << P;
      ASSERT_EQ(fast, signal) << "order " << P << ", history " << history << ", peak " << peak << ", bound " << B;
    }
  }
}

TEST_P(KernelVariant, AutocorrelationIsTheBitsOfThePortableOne) {
  std::mt19937 rng(12);
  // Orders that fill groups of lags or leave some over, lags beyond the block.
  for (int n : {1, 5, 8, 9, 100, 4096, 8191})
    for (int K : {0, 1, 3, 10, 13, std::min(n + 3, 1023)}) {
      const auto w = Block(rng, n);
      std::vector<double> portable(K + 1), variant(K + 1);
      {
        IsaScope scope(0);
        Autocorrelate(w.data(), n, K, portable.data());
      }
      {
        IsaScope scope(Mask());
        Autocorrelate(w.data(), n, K, variant.data());
      }
      EXPECT_TRUE(SameBits(portable, variant)) << n << " samples, order " << K;
    }
}

TEST_P(KernelVariant, WindowedSamplesAreTheBitsOfThePortableOnes) {
  std::mt19937 rng(14);
  for (int n : {0, 1, 3, 8, 13, 4096}) {
    std::vector<double> c(n), portable(n), variant(n);
    WindowCoefficients(n, kWindowHann, c.data());
    auto x = predict_test::RandomSignal(rng, n, 32);
    if (n > 2) x[1] = INT32_MIN, x[2] = INT32_MAX;
    {
      IsaScope scope(0);
      WindowSamples(c.data(), x.data(), n, portable.data());
    }
    {
      IsaScope scope(Mask());
      WindowSamples(c.data(), x.data(), n, variant.data());
    }
    EXPECT_TRUE(SameBits(portable, variant)) << n << " samples";
  }
}

TEST_P(KernelVariant, FftIsTheBitsOfThePortableOne) {
  std::mt19937 rng(13);
  RealFft fft;
  ASSERT_TRUE(fft.Init(1 << 14));
  FftAutocorrelator ac;
  ASSERT_TRUE(ac.Init(1 << 14));
  for (int m : {4, 8, 64, 1024, 1 << 14}) {
    const auto x = Block(rng, m);
    auto portable = x, variant = x;
    {
      IsaScope scope(0);
      fft.Forward(portable.data(), m);
    }
    {
      IsaScope scope(Mask());
      fft.Forward(variant.data(), m);
    }
    EXPECT_TRUE(SameBits(portable, variant)) << "forward, size " << m;
    {
      IsaScope scope(0);
      fft.Inverse(portable.data(), m);
    }
    {
      IsaScope scope(Mask());
      fft.Inverse(variant.data(), m);
    }
    EXPECT_TRUE(SameBits(portable, variant)) << "inverse, size " << m;
  }
  const auto w = Block(rng, 8192);
  std::vector<double> portable(1024), variant(1024);
  {
    IsaScope scope(0);
    ASSERT_TRUE(ac.Autocorrelate(w.data(), 8192, 1023, portable.data()));
  }
  {
    IsaScope scope(Mask());
    ASSERT_TRUE(ac.Autocorrelate(w.data(), 8192, 1023, variant.data()));
  }
  EXPECT_TRUE(SameBits(portable, variant)) << "autocorrelation through the FFT";
}

TEST_P(KernelVariant, OrderSearchIsTheBitsOfThePortableOne) {
  std::mt19937 rng(14);
  FftAutocorrelator fft;
  ASSERT_TRUE(fft.Init(8192 + 1023));
  for (const int32_t rate : {0, 44100, 96000})
    for (int K : {1, 10, 32, 100, 1023}) {
      const auto w = Block(rng, 8192);
      std::vector<double> R(K + 1), gp(K, 0.0), gv(K, 0.0), lp(K, 0.0), lv(K, 0.0);
      int orderPortable, orderVariant;
      {
        IsaScope scope(0);
        orderPortable = SelectOrder(w.data(), 8192, K, rate, R.data(), &fft, gp.data());
        LevinsonDurbin(R.data(), K, lp.data());
      }
      {
        IsaScope scope(Mask());
        orderVariant = SelectOrder(w.data(), 8192, K, rate, R.data(), &fft, gv.data());
        LevinsonDurbin(R.data(), K, lv.data());
      }
      EXPECT_EQ(orderPortable, orderVariant) << "rate " << rate << ", order " << K;
      EXPECT_TRUE(SameBits(gp, gv)) << "order search coefficients, rate " << rate << ", order " << K;
      EXPECT_TRUE(SameBits(lp, lv)) << "Levinson-Durbin, rate " << rate << ", order " << K;
    }
}

TEST_P(KernelVariant, ParcorConversionMatchesItsReference) {
  IsaScope scope(Mask());
  std::mt19937 rng(16);
  // Indices near the middle convert without overflow; indices near the ends
  // overflow at some order. Values off the index table (any 32 bits) take the
  // plain path and must still agree.
  enum Kind { kCalm, kWild, kRaw };
  for (Kind kind : {kCalm, kWild, kRaw})
    for (int P : {1, 2, 15, 16, 17, 18, 31, 32, 33, 34, 35, 50, 64, 100, 255, 511, 1000, 1023}) {
      std::vector<int32_t> par(P), cof(P), ref(P);
      for (int m = 1; m <= P; ++m) {
        const int32_t a = kind == kCalm ? static_cast<int32_t>(rng() % 9) - 4 : static_cast<int32_t>(rng() % 128) - 64;
        par[m - 1] = kind == kRaw && rng() % 4 == 0 ? static_cast<int32_t>(rng()) : ParcorValue(m, a);
      }
      const bool overflow = ParcorToLpc(par.data(), P, cof.data());
      const bool overflowRef = ParcorToLpcRef(par.data(), P, ref.data());
      ASSERT_EQ(cof, ref) << "kind " << kind << ", order " << P;
      ASSERT_EQ(overflow, overflowRef) << "kind " << kind << ", order " << P;
      std::vector<int32_t> unflagged(P);
      ParcorToLpcUnflagged(par.data(), P, unflagged.data());
      ASSERT_EQ(unflagged, ref) << "without the flag, kind " << kind << ", order " << P;
      // Step by step: the flag of every step.
      std::vector<int32_t> a(P, 0), b(P, 0);
      for (int m = 1; m <= P; ++m)
        ASSERT_EQ(ParcorStep(a.data(), m, par[m - 1]), ParcorStepRef(b.data(), m, par[m - 1]))
            << "kind " << kind << ", step " << m;
      ASSERT_EQ(a, b) << "kind " << kind << ", order " << P;
    }
}

TEST_P(KernelVariant, RecursionIsTheBitsOfThePlainOne) {
  IsaScope scope(Mask());
  std::mt19937 rng(17);
  FftAutocorrelator fft;
  ASSERT_TRUE(fft.Init(4096 + 1023));
  // Correlated blocks run to the full order; white noise and a block that is
  // nearly a sinusoid stop early or lose their energy.
  for (int kind = 0; kind < 3; ++kind)
    for (const int32_t rate : {0, 44100, 96000})
      for (int K : {1, 2, 3, 4, 5, 7, 8, 9, 10, 31, 99, 100, 511, 1023}) {
        const int n = kind == 2 ? 600 : 4096;
        std::vector<double> w = Block(rng, n);
        if (kind == 1)
          for (double& v : w) v = static_cast<double>(static_cast<int32_t>(rng() % 2001) - 1000);
        if (kind == 2)
          for (int i = 0; i < n; ++i) w[i] = std::floor(1000.0 * std::sin(0.05 * i));
        std::vector<double> R(K + 1), Rref(K + 1), g(K, 0.0), gRef(K, 0.0), l(K, 0.0), lRef(K, 0.0);
        const int order = SelectOrder(w.data(), n, K, rate, R.data(), &fft, g.data());
        const int orderRef = SelectOrderRef(w.data(), n, K, rate, Rref.data(), &fft, gRef.data());
        ASSERT_EQ(order, orderRef) << "kind " << kind << ", rate " << rate << ", order " << K;
        ASSERT_TRUE(SameBits(g, gRef)) << "kind " << kind << ", rate " << rate << ", order " << K;
        Autocorrelate(w.data(), n, K, R.data());
        LevinsonDurbin(R.data(), K, l.data());
        LevinsonDurbinRef(R.data(), K, lRef.data());
        ASSERT_TRUE(SameBits(l, lRef)) << "kind " << kind << ", order " << K;
      }
}

// Four order searches side by side give each block the bits of its search
// alone (SelectOrderFromLags gives them too), and four fixed-order
// recursions those of LevinsonDurbin: lanes of different kinds stop at different orders (a zero block at
// once, lags that are no autocorrelation anywhere, noise and correlated
// blocks at their limits), with different limits and lengths (odd ones too),
// and batches of one to four.
TEST_P(KernelVariant, SideBySideOrderSearchesAreTheBitsOfTheirOwn) {
  IsaScope scope(Mask());
  std::mt19937 rng(19);
  FftAutocorrelator fft;
  ASSERT_TRUE(fft.Init(5000 + 1023));
  OrderSearchLanesWork work;
  const int limits[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 79, 99, 100, 159, 511, 1023, 1100};
  enum Kind { kCorrelated, kNoise, kZero, kShort, kLags, kKinds };
  std::uniform_real_distribution<double> unit(-0.5, 0.5);
  for (int trial = 0; trial < 80; ++trial) {
    const int32_t rate = trial % 3 == 0 ? 0 : trial % 3 == 1 ? 44100 : 96000;
    const int count = 1 + trial % kOrderSearchLanes;
    OrderSearchLane lanes[kOrderSearchLanes];
    std::vector<double> R[kOrderSearchLanes], g[kOrderSearchLanes], w[kOrderSearchLanes];
    int kinds[kOrderSearchLanes];
    for (int b = 0; b < count; ++b) {
      const int kind = kinds[b] = static_cast<int>(rng() % kKinds);
      const int n = kind == kShort ? 1 + static_cast<int>(rng() % 40) : 600 + static_cast<int>(rng() % 4400);
      const int K = trial < 8 ? 1023 : limits[rng() % (sizeof limits / sizeof limits[0])];
      w[b] = Block(rng, n);
      if (kind == kNoise)
        for (double& v : w[b]) v = static_cast<double>(static_cast<int32_t>(rng() % 2001) - 1000);
      if (kind == kZero) w[b].assign(n, 0.0);
      R[b].assign(1024, 0.0);
      g[b].assign(1023, -7.0);
      OrderSearchAutocorrelation(w[b].data(), n, K, rate, R[b].data(), &fft);
      if (kind == kLags) {
        // A decaying sequence with noise: the recursion leaves [-1, 1] at some order.
        const double rho = 0.5 + 0.49 * (unit(rng) + 0.5), noise = std::pow(10.0, -0.3 - 2.0 * (unit(rng) + 0.5));
        for (int i = 1; i < 1024; ++i) R[b][i] = R[b][0] * (std::pow(rho, i) + noise * unit(rng));
      }
      lanes[b].n = n;
      lanes[b].K = K;
      lanes[b].R = R[b].data();
      lanes[b].g = g[b].data();
    }
    SelectOrders(lanes, count, rate, work);
    // The fixed-order recursion of the same lanes.
    OrderSearchLane fixed[kOrderSearchLanes];
    std::vector<double> l[kOrderSearchLanes];
    for (int b = 0; b < count; ++b) {
      fixed[b] = lanes[b];
      l[b].assign(1100, -7.0);
      fixed[b].g = l[b].data();
    }
    LevinsonDurbins(fixed, count, work);
    for (int b = 0; b < count; ++b) {
      std::vector<double> lRef(1100, -7.0);
      LevinsonDurbinRef(R[b].data(), lanes[b].K, lRef.data());
      ASSERT_EQ(fixed[b].order, lanes[b].K) << "trial " << trial << ", lane " << b;
      ASSERT_TRUE(SameBits(l[b], lRef)) << "Levinson-Durbin, trial " << trial << ", lane " << b << ", K " << lanes[b].K;
    }
    for (int b = 0; b < count; ++b) {
      const int n = lanes[b].n, K = lanes[b].K;
      std::vector<double> Rref(1024, 0.0), gRef(1023, -7.0);
      const int order = kinds[b] == kLags ? SelectOrderFromLagsRef(R[b].data(), n, K, rate, gRef.data())
                                          : SelectOrderRef(w[b].data(), n, K, rate, Rref.data(), &fft, gRef.data());
      const auto where = [&] {
        return "trial " + std::to_string(trial) + ", lane " + std::to_string(b) + ", n " + std::to_string(n) +
               ", K " + std::to_string(K);
      };
      ASSERT_EQ(lanes[b].order, order) << where();
      ASSERT_TRUE(SameBits(g[b], gRef)) << where();
      // The single search from the same lags.
      std::vector<double> gOne(1023, -7.0);
      ASSERT_EQ(SelectOrderFromLags(R[b].data(), n, K, rate, gOne.data()), order) << "alone, " << where();
      ASSERT_TRUE(SameBits(gOne, gRef)) << "alone, " << where();
      if (kinds[b] != kLags) {
        ASSERT_TRUE(SameBits(R[b], Rref)) << where();
      }
    }
  }
}

TEST_P(KernelVariant, FftAutocorrelationIsTheBitsOfThePlainOne) {
  IsaScope scope(Mask());
  std::mt19937 rng(18);
  FftAutocorrelator ac;
  ASSERT_TRUE(ac.Init(20480 + 1023));
  // Sizes below, at and above the cache block of the stages, odd lengths,
  // spans that are exactly a power of two or 3 * 2^b, spans padded to 3 * 2^b
  // (12, 3072, 6144, 12288, 24576), and more lags than samples.
  const struct {
    int n, K;
  } cases[] = {{1, 1},     {2, 2},      {3, 1},      {5, 4},      {7, 100},    {64, 64},     {100, 3},
               {808, 100}, {1023, 1},   {1024, 1024}, {1500, 500}, {2047, 1023}, {4096, 1023}, {5120, 639},
               {8191, 1},  {10240, 1023}, {20480, 1023}, {19457, 1023}, {600, 1023}, {12, 0},
               {1280, 256}, {23553, 1023}, {6000, 144}};
  for (const auto& c : cases) {
    const auto w = Block(rng, c.n);
    std::vector<double> R(c.K + 1), ref(c.K + 1);
    ASSERT_TRUE(ac.Autocorrelate(w.data(), c.n, c.K, R.data()));
    FftAutocorrelateRef(w.data(), c.n, c.K, ref.data());
    EXPECT_TRUE(SameBits(R, ref)) << c.n << " samples, " << c.K << " lags";
  }
}

TEST_P(KernelVariant, Crc32MatchesTheByteTable) {
  IsaScope scope(Mask());
  std::mt19937 rng(19);
  std::vector<uint8_t> data(70000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // Around the fold sizes (16, 64 bytes), at every alignment, and long runs.
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n : {1023, 1024, 1025, 4096 + 17, 65536 + 5}) lengths.push_back(n);
  for (size_t offset = 0; offset < 16; offset += 3)
    for (size_t n : lengths) {
      const uint32_t start = static_cast<uint32_t>(rng());
      ASSERT_EQ(UpdateCrc(n, start, data.data() + offset), UpdateCrcRef(n, start, data.data() + offset))
          << "offset " << offset << ", " << n << " bytes";
    }
}

// The lag searches' correlations: every lag's sum in the order of the plain
// loop, so the bits agree exactly, for any run of lags (blocks, their tails,
// lags at and past the end).
TEST_P(KernelVariant, CrossCorrelationsAreTheBitsOfTheirReference) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> small(-1.0, 1.0);
  std::uniform_int_distribution<int32_t> wide(INT32_MIN, INT32_MAX);
  for (int round = 0; round < 300; ++round) {
    const int n = round < 250 ? static_cast<int>(rng() % 90) : 1000 + static_cast<int>(rng() % 5000);
    const int first = static_cast<int>(rng() % (n + 6));
    const int count = static_cast<int>(rng() % 80);
    const bool integers = round % 3 == 0;  // residuals as the MCC search takes them
    std::vector<double> a(n), b(n + kCorrelationPad, 0.0);
    for (int i = 0; i < n; ++i) {
      a[i] = integers ? wide(rng) : small(rng) * 3000;
      b[i] = integers ? wide(rng) : small(rng) * 3000;
    }
    std::vector<double> want(count), got(count), portable(count);
    CrossCorrelationsRef(a.data(), b.data(), n, first, count, want.data());
    {
      IsaScope scope(Mask());
      CrossCorrelations(a.data(), b.data(), n, first, count, got.data());
    }
    {
      IsaScope scope(0);
      CrossCorrelations(a.data(), b.data(), n, first, count, portable.data());
    }
    ASSERT_TRUE(SameBits(got, want)) << "n " << n << " first " << first << " count " << count;
    ASSERT_TRUE(SameBits(portable, want)) << "portable, n " << n << " first " << first << " count " << count;
  }
}

TEST_P(KernelVariant, BgmcMatchesItsReference) {
  IsaScope scope(Mask());
  std::mt19937 rng(15);
  for (int t = 0; t < 60; ++t) {
    const int n = 1 + static_cast<int>(rng() % 4096);
    const int S = 1 << (rng() % 4);
    const int first = static_cast<int>(rng() % 4) % (n + 1);
    int32_t s[8], sx[8];
    for (int j = 0; j < 8; ++j) {
      s[j] = static_cast<int32_t>(rng() % 28);  // plain bits up to 27, past the vector pass's 25
      sx[j] = static_cast<int32_t>(rng() % 16);
    }
    std::vector<int32_t> e(n);
    // Values around each sub-block's parameter, with escapes now and then.
    for (int i = 0; i < n; ++i) {
      const int j = std::min(i / std::max(n / S, 1), S - 1);
      const int32_t scale = int32_t(1) << s[j];
      e[i] = static_cast<int32_t>(rng() % (4 * scale + 1)) - 2 * scale;
      if (rng() % 50 == 0 && s[j] < 20) e[i] *= 40;
    }
    std::vector<uint8_t> a(16 * n + 256, 0), b(16 * n + 256, 0);
    BitWriter wa, wb;
    InitBits(a.data(), a.size(), 1, wa);
    InitBits(b.data(), b.size(), 1, wb);
    const uint64_t bits = BgmcEncodeBlock(e.data(), first, s, sx, n, S, wa);
    ASSERT_EQ(bits, BgmcEncodeBlockRef(e.data(), first, s, sx, n, S, wb)) << "case " << t;
    ASSERT_EQ(BgmcBlockBits(e.data(), first, s, sx, n, S), bits) << "case " << t;
    PutBits(0xBEEF, 16, wa);
    PutBits(0xBEEF, 16, wb);
    a.resize(FinishBits(wa));
    b.resize(FinishBits(wb));
    ASSERT_EQ(a, b) << "case " << t;
    std::vector<int32_t> back(n, 0);
    for (int i = 0; i < first && i < n; ++i) back[i] = e[i];
    BitReader r;
    InitBits(a.data(), a.size(), r);
    ASSERT_EQ(BgmcDecodeBlock(back.data(), first, s, sx, n, S, r), bits) << "case " << t;
    ASSERT_EQ(back, e) << "case " << t;
  }
}

TEST_P(KernelVariant, MagnitudeSumMatchesItsReference) {
  IsaScope scope(Mask());
  std::mt19937 rng(22);
  for (int count : {0, 1, 7, 8, 9, 4096, 4099}) {
    auto x = predict_test::RandomSignal(rng, count, 32);
    for (int i = 0; i < count; i += 5) x[i] = i % 2 ? INT32_MIN : INT32_MAX;
    EXPECT_EQ(MagnitudeSum(x.data(), count), MagnitudeSumRef(x.data(), count)) << count << " values";
  }
}

TEST_P(KernelVariant, RiceBlocksAreTheBitsOfThePlainCoder) {
  IsaScope scope(Mask());
  std::mt19937 rng(21);
  std::vector<int32_t> v(3000);
  std::vector<uint8_t> buf(1 << 20), ref(1 << 20);
  for (unsigned k : {0u, 1u, 2u, 5u, 14u, 27u, 28u, 30u, 31u, 40u})
    for (int count : {0, 1, 7, 8, 9, 31, 33, 3000}) {
      // Magnitudes around the parameter, now and then a code too long to be
      // made eight at a time or in one field, and (where the prefix stays
      // short enough to write) the extremes of the type.
      for (int i = 0; i < count; ++i) {
        const unsigned width = std::min(k + 2, 12u);
        v[i] = static_cast<int32_t>(rng() % (2u << width)) - static_cast<int32_t>(1u << width);
        if (rng() % 40 == 0 && k < 20) v[i] = static_cast<int32_t>((20 + rng() % 40) << (k ? k - 1 : 0)) >> (k ? 0 : 1);
        if (rng() % 200 == 0 && k >= 14) v[i] = rng() % 2 ? INT32_MIN : INT32_MAX;
      }
      const uint64_t bits = RiceBlockBits(v.data(), k, count);
      ASSERT_EQ(bits, RiceBlockBitsRef(v.data(), k, count)) << "k " << k << ", " << count << " values";
      // The block behind 0, 3 and 7 bits already in the current byte.
      for (unsigned lead : {0u, 3u, 7u}) {
        BitWriter w, wr;
        InitBits(buf.data(), buf.size(), 1, w);
        InitBits(ref.data(), ref.size(), 1, wr);
        PutBits(5, lead, w);
        PutBits(5, lead, wr);
        ASSERT_EQ(bits, RicePutBlock(v.data(), k, count, w)) << "k " << k << ", " << count << " values";
        for (int i = 0; i < count; ++i) RicePutRef(v[i], k, wr);
        const size_t bytes = FinishBits(wr);
        ASSERT_EQ(FinishBits(w), bytes);
        ASSERT_TRUE(std::equal(ref.begin(), ref.begin() + bytes, buf.begin()))
            << "k " << k << ", " << count << " values, " << lead << " bits ahead";
      }
    }
}

TEST_P(KernelVariant, RiceBlockReaderMatchesTheCodeByCodeOne) {
  // Coded values (short and long prefixes, the extremes) and random bytes as
  // damaged input, in buffers cut at every length near a word: the values,
  // the bits read and the reader's final state must be those of RiceGetRef
  // code by code.
  IsaScope scope(Mask());
  std::mt19937 rng(22);
  std::vector<int32_t> v(700), got(700), want(700);
  for (unsigned k : {0u, 1u, 3u, 8u, 15u, 24u, 31u, 33u})
    for (bool damaged : {false, true})
      for (int count : {0, 1, 2, 7, 63, 700}) {
        std::vector<uint8_t> buf(count * 12 + 64);
        if (damaged) {
          for (auto& b : buf) b = static_cast<uint8_t>(rng());
        } else {
          for (int i = 0; i < count; ++i) {
            const unsigned width = std::min(k + (rng() % 8 == 0 ? 7 : 1), 30u);
            v[i] = static_cast<int32_t>(rng() % (2u << width)) - static_cast<int32_t>(1u << width);
            if (k >= 20 && rng() % 50 == 0) v[i] = rng() % 2 ? INT32_MIN : INT32_MAX;
          }
          BitWriter w;
          InitBits(buf.data(), buf.size(), 1, w);
          for (int i = 0; i < count; ++i) RicePutRef(v[i], k, w);
          buf.resize(FinishBits(w));
        }
        const size_t full = buf.size();
        for (size_t size : {full, full > 9 ? full - 9 : 0, full / 2, size_t{15}, size_t{16}, size_t{3}}) {
          if (size > full) continue;
          for (unsigned skip : {0u, 5u}) {
            BitReader a, b;
            InitBits(buf.data(), size, a);
            InitBits(buf.data(), size, b);
            SkipBits(skip, a);
            SkipBits(skip, b);
            const uint64_t start = BitsRead(b);
            const uint64_t bits = RiceGetBlock(got.data(), k, count, a);
            for (int i = 0; i < count; ++i) want[i] = RiceGetRef(k, b);
            const std::string where = "k " + std::to_string(k) + ", " + std::to_string(count) + " codes in " +
                                      std::to_string(size) + " bytes" + (damaged ? ", damaged" : "");
            ASSERT_TRUE(std::equal(want.begin(), want.begin() + count, got.begin())) << where;
            ASSERT_EQ(bits, BitsRead(b) - start) << where;
            ASSERT_EQ(a.cur, b.cur) << where;
            ASSERT_EQ(a.bitPos, b.bitPos) << where;
            ASSERT_EQ(a.overrun, b.overrun) << where;
            if (!damaged && size == full && skip == 0) {
              ASSERT_TRUE(std::equal(v.begin(), v.begin() + count, got.begin())) << where;
            }
          }
        }
      }
}

INSTANTIATE_TEST_SUITE_P(Variants, KernelVariant, ::testing::ValuesIn(isa_test::kVariants), isa_test::VariantName);

}  // namespace
