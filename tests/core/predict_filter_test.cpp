#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/lpc_filter.h"
#include "core/parcor.h"
#include "predict_signals.h"

namespace {

using predict_test::RandomSignal;
using predict_test::RandomValidCoefficients;

constexpr int kHistory = 1023;

// A signal with kHistory samples of history in front: buf[kHistory] is x[0].
std::vector<int32_t> WithHistory(std::mt19937& rng, int n, int bits) {
  return RandomSignal(rng, kHistory + n, bits);
}

TEST(PredictFilter, FastKernelsMatchReference) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> order(1, 1023), bits(8, 32), len(1, 700);
  for (int t = 0; t < 150; ++t) {
    // Every small order (each has its own kernel), then random ones.
    const int P = t < 40 ? t : order(rng);
    const int n = len(rng), w = bits(rng);
    std::vector<int32_t> par, cof;
    RandomValidCoefficients(rng, P, par, cof);
    auto buf = WithHistory(rng, n, w);
    const int32_t* x = buf.data() + kHistory;
    std::vector<int32_t> e(n), eRef(n);
    ComputeResidual(x, n, P, cof.data(), e.data());
    ComputeResidualRef(x, n, P, cof.data(), eRef.data());
    ASSERT_EQ(e, eRef) << "P = " << P << ", n = " << n << ", bits = " << w;

    auto fast = buf, ref = buf;
    std::copy(e.begin(), e.end(), fast.begin() + kHistory);
    std::copy(e.begin(), e.end(), ref.begin() + kHistory);
    Synthesize(fast.data() + kHistory, n, P, cof.data());
    SynthesizeRef(ref.data() + kHistory, n, P, cof.data());
    ASSERT_EQ(fast, ref) << "P = " << P << ", n = " << n << ", bits = " << w;
    ASSERT_EQ(fast, buf) << "P = " << P;
  }
}

// Encoder and decoder run block after block over one channel buffer; each
// block's prediction reaches into the previous block.
void RoundTripAcrossBlocks(std::mt19937& rng, int P, int bits, const std::vector<int32_t>& cof) {
  const std::vector<int> blocks{97, 1, 97, 97, 5};
  int total = 0;
  for (int n : blocks) total += n;
  auto original = WithHistory(rng, total, bits);
  std::vector<int32_t> decoded(original.begin(), original.begin() + kHistory);
  decoded.resize(original.size());
  int pos = 0;
  for (int n : blocks) {
    std::vector<int32_t> e(n);
    ComputeResidual(original.data() + kHistory + pos, n, P, cof.data(), e.data());
    std::copy(e.begin(), e.end(), decoded.begin() + kHistory + pos);
    Synthesize(decoded.data() + kHistory + pos, n, P, cof.data());
    pos += n;
  }
  ASSERT_EQ(decoded, original) << "P = " << P << ", bits = " << bits;
}

TEST(PredictFilter, RoundTripEveryOrderAcrossBlockBorders) {
  std::mt19937 rng(2);
  for (int P = 0; P <= 1023; P += P < 40 ? 1 : 29) {
    std::vector<int32_t> par, cof;
    RandomValidCoefficients(rng, P, par, cof);
    for (int bits : {8, 16, 24, 32}) RoundTripAcrossBlocks(rng, P, bits, cof);
  }
  std::vector<int32_t> par, cof;
  RandomValidCoefficients(rng, 1023, par, cof);
  RoundTripAcrossBlocks(rng, 1023, 32, cof);
}

TEST(PredictFilter, RoundTripAtFullScaleWithExtremeCoefficients) {
  // Coefficients at the edge of 32 bits and samples at +-2^31: sums leave the
  // 64-bit range, yet the residual (kept to 32 bits) must still invert.
  std::mt19937 rng(3);
  for (int P : {1, 2, 9, 16, 17, 64, 1023}) {
    std::vector<int32_t> cof(P);
    for (int j = 0; j < P; ++j) cof[j] = (j % 3 == 0) ? INT32_MIN : INT32_MAX - j;
    auto buf = WithHistory(rng, 300, 32);
    for (size_t i = 0; i < buf.size(); i += 2) buf[i] = (i % 4) ? INT32_MIN : INT32_MAX;
    std::vector<int32_t> e(300), eRef(300);
    ComputeResidual(buf.data() + kHistory, 300, P, cof.data(), e.data());
    ComputeResidualRef(buf.data() + kHistory, 300, P, cof.data(), eRef.data());
    ASSERT_EQ(e, eRef) << P;
    auto dec = buf;
    std::copy(e.begin(), e.end(), dec.begin() + kHistory);
    Synthesize(dec.data() + kHistory, 300, P, cof.data());
    ASSERT_EQ(dec, buf) << P;
  }
}

// Full-range coefficients, samples and residuals (a decoder synthesizes
// whatever a stream holds), at orders around the places where the filters
// change their split of the taps (steps of eight, the taps below eight, the
// steps that precede the previous group of eight) and lengths around
// multiples of eight; every block is checked against the plain filters.
TEST(PredictFilter, FiltersMatchReferenceOnArbitraryValues) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  const int orders[] = {1,  2,  7,  8,  9,  15, 16, 17, 18, 23, 24, 25, 30, 31, 32,   33,   39,
                        40, 41, 47, 48, 49, 87, 88, 95, 255, 1016, 1022, 1023};
  const int lengths[] = {1, 7, 8, 9, 15, 16, 17, 64, 71, 200};
  for (int P : orders) {
    std::vector<int32_t> cof(P);
    for (auto& c : cof) c = any(rng);
    for (int n : lengths) {
      auto buf = WithHistory(rng, n, 32);
      std::vector<int32_t> e(n), eRef(n);
      ComputeResidual(buf.data() + kHistory, n, P, cof.data(), e.data());
      ComputeResidualRef(buf.data() + kHistory, n, P, cof.data(), eRef.data());
      ASSERT_EQ(e, eRef) << "residual, P = " << P << ", n = " << n;
      auto fast = buf;
      Synthesize(fast.data() + kHistory, n, P, cof.data());
      SynthesizeRef(buf.data() + kHistory, n, P, cof.data());
      ASSERT_EQ(fast, buf) << "synthesis, P = " << P << ", n = " << n;
    }
  }
}

TEST(PredictFilter, OrderZeroPassesSamplesThrough) {
  std::mt19937 rng(4);
  auto buf = WithHistory(rng, 50, 32);
  std::vector<int32_t> e(50);
  ComputeResidual(buf.data() + kHistory, 50, 0, nullptr, e.data());
  EXPECT_TRUE(std::equal(e.begin(), e.end(), buf.begin() + kHistory));
}

// Random-access residual computed the long way: sample i < P with the order-i
// direct form of the first i PARCOR values, no history at all.
std::vector<int32_t> ProgressiveByDefinition(const int32_t* x, int n, int P, const std::vector<int32_t>& par) {
  std::vector<int32_t> e(n), cof(P > 0 ? P : 1);
  for (int i = 0; i < n; ++i) {
    const int order = i < P ? i : P;
    ParcorToLpc(par.data(), order, cof.data());
    int64_t s = 1 << 19;
    for (int j = 1; j <= order; ++j) s += int64_t{cof[j - 1]} * x[i - j];
    e[i] = static_cast<int32_t>(x[i] + (s >> 20));
  }
  return e;
}

TEST(PredictFilter, RandomAccessBlocksPredictProgressively) {
  std::mt19937 rng(5);
  struct Case {
    int P, n;
  } cases[] = {{0, 10}, {1, 10}, {3, 2}, {10, 10}, {10, 300}, {20, 7}, {32, 500}, {200, 150}, {1023, 1100}};
  for (const auto& c : cases) {
    std::vector<int32_t> par, cof;
    RandomValidCoefficients(rng, c.P, par, cof);
    auto buf = WithHistory(rng, c.n, 16);
    const int32_t* x = buf.data() + kHistory;
    std::vector<int32_t> e(c.n), scratch(c.P + 1, -7);  // stale scratch must not matter
    EXPECT_FALSE(ComputeResidualRa(x, c.n, c.P, par.data(), e.data(), scratch.data()));
    EXPECT_EQ(e[0], x[0]) << "P = " << c.P;
    if (c.P <= 200) {  // the definition costs O(P^3)
      EXPECT_EQ(e, ProgressiveByDefinition(x, c.n, c.P, par)) << "P = " << c.P << ", n = " << c.n;
    }

    // No history is read: garbage in front changes nothing.
    auto other = buf;
    for (int i = 0; i < kHistory; ++i) other[i] = ~other[i];
    std::vector<int32_t> e2(c.n);
    ComputeResidualRa(other.data() + kHistory, c.n, c.P, par.data(), e2.data(), scratch.data());
    EXPECT_EQ(e2, e);

    std::copy(e.begin(), e.end(), other.begin() + kHistory);
    std::fill(scratch.begin(), scratch.end(), 12345);
    SynthesizeRa(other.data() + kHistory, c.n, c.P, par.data(), scratch.data());
    EXPECT_TRUE(std::equal(x, x + c.n, other.begin() + kHistory)) << "P = " << c.P;
  }
}

TEST(PredictFilter, RandomAccessOverflowIsReportedAndStillInverts) {
  std::mt19937 rng(6);
  std::vector<int32_t> par(40);
  for (int m = 1; m <= 40; ++m) par[m - 1] = ParcorValue(m, m == 2 ? -64 : 63);
  auto buf = WithHistory(rng, 100, 24);
  std::vector<int32_t> e(100), scratch(40);
  EXPECT_TRUE(ComputeResidualRa(buf.data() + kHistory, 100, 40, par.data(), e.data(), scratch.data()));
  auto dec = buf;
  std::copy(e.begin(), e.end(), dec.begin() + kHistory);
  SynthesizeRa(dec.data() + kHistory, 100, 40, par.data(), scratch.data());
  EXPECT_EQ(dec, buf);
}

}  // namespace
