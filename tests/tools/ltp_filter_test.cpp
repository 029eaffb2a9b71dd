/*
 * Tests long-term prediction of a residual block, from the bare filter to the decision to use it.
 * LtpFilter subtracts a weighted sum of five earlier values around a lag and writes to a second
 * buffer; LtpSynthesize undoes this in place. LtpSearch picks the lag and gain codes, and TryLtp
 * keeps the filtered block only if a size callback finds it smaller. LtpLag needs the same
 * prediction order that the search was given.
 */
#include "tools/ltp_filter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "block_size_model.h"
#include "tools/ltp_search.h"
#include "tools/ltp_trial.h"

namespace {

// Tap j reads e[i - lag + j - 2], and a position before the block counts as 0. With lag 4 the
// middle tap therefore takes effect at i = 4, tap 0 at 6 and tap 4 at 2, where 100 becomes 100 -
// 50.
TEST(LtpFilter, TapsSitAroundTheLagAndNothingBeforeTheBlockIsRead) {
  // middle tap 64/128 at lag 4; then the outermost early tap (tap 0 reads
  // e[i - lag - 2]) with 64/128
  struct Case {
    int32_t c[kLtpTaps];
    std::vector<int32_t> out;
  } cases[] = {
      {{0, 0, 64, 0, 0}, {100, 100, 100, 100, 50, 50, 50, 50, 50}},
      {{64, 0, 0, 0, 0}, {100, 100, 100, 100, 100, 100, 50, 50, 50}},
      {{0, 0, 0, 0, 64}, {100, 100, 50, 50, 50, 50, 50, 50, 50}},
  };
  for (const auto& c : cases) {
    const std::vector<int32_t> in(9, 100);  // exact size: reading before it trips the sanitizer
    std::vector<int32_t> out(9);
    // Predicts from the input, not from its own output: at i = 8 the middle tap still reads 100
    // and gives 50.
    LtpFilter(in.data(), out.data(), 9, 4, c.c);
    EXPECT_EQ(out, c.out);
    // Works in place from the front, so the earlier values it reads are already restored.
    LtpSynthesize(out.data(), 9, 4, c.c);
    EXPECT_EQ(out, in);
  }
}

TEST(LtpFilter, SynthesisInvertsTheFilterOnRandomData) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(rng() % 600);
    std::vector<int32_t> e(n), f(n);
    // Values of 1 to 32 bits, centred on zero: 8 bits give -128 to 127. A width of 32 takes the
    // random word as it is.
    const unsigned bits = 1 + rng() % 32;
    for (auto& v : e)
      v = static_cast<int32_t>(rng() >> (32 - bits)) - (bits == 32 ? 0 : int32_t(1) << (bits - 1));
    // At these extremes a difference can leave the 32-bit range, and the round trip must still be
    // exact.
    if (round % 10 == 0) e[0] = INT32_MIN, e[n - 1] = INT32_MAX;
    LtpParams p;
    for (int j = 0; j < kLtpTaps; ++j)
      p.ltpGainCode[j] = static_cast<int16_t>(j == 2 ? rng() % 16 : int(rng() % 17) - 8);
    p.ltpLagCode = static_cast<int16_t>(rng() % 1024);  // often beyond the block
    const int order = static_cast<int>(rng() % 40);
    int32_t c[kLtpTaps];
    LtpCoefficients(p, c);
    const int lag = LtpLag(p, order);
    LtpFilter(e.data(), f.data(), n, lag, c);
    LtpSynthesize(f.data(), n, lag, c);
    ASSERT_EQ(f, e) << "n=" << n << " lag=" << lag;
  }
}

// Residual with period T: noise repeated, plus a little fresh noise.
std::vector<int32_t> Periodic(int n, int period, std::mt19937& rng) {
  std::vector<int32_t> base(period), e(n);
  for (auto& v : base) v = static_cast<int32_t>(rng() % 4001) - 2000;
  // The fresh noise is at most 10 either way against a pattern of up to 2000, so one period back
  // predicts almost everything.
  for (int i = 0; i < n; ++i) e[i] = base[i % period] + static_cast<int32_t>(rng() % 21) - 10;
  return e;
}

TEST(LtpSearch, FindsThePeriodAndAFullMiddleGain) {
  std::mt19937 rng(5);
  const std::vector<int32_t> e = Periodic(2048, 100, rng);
  LtpChannelState st;
  ASSERT_TRUE(LtpSearch(e.data(), 2048, 10, 44100, st));
  EXPECT_EQ(LtpLag(st, 10), 100);
  EXPECT_EQ(st.ltpGainCode[2], 15);
  for (int j : {0, 1, 3, 4}) EXPECT_LE(std::abs(st.ltpGainCode[j]), 1) << j;
}

TEST(LtpSearch, NothingToPredict) {
  LtpChannelState st;
  const std::vector<int32_t> zeros(1000, 0);
  EXPECT_FALSE(LtpSearch(zeros.data(), 1000, 10, 44100, st));
  std::mt19937 rng(1);
  const std::vector<int32_t> shortBlock = Periodic(14, 5, rng);
  EXPECT_FALSE(LtpSearch(shortBlock.data(), 14, 10, 44100, st));
  // A search that finds nothing leaves the lag and gain codes at zero.
  EXPECT_EQ(st.ltpLagCode, 0);
  for (int16_t g : st.ltpGainCode) EXPECT_EQ(g, 0);
}

TEST(LtpTrial, KeepsOnlyAStrictlySmallerBlock) {
  std::mt19937 rng(9);
  const std::vector<int32_t> periodic = Periodic(1024, 77, rng);
  struct Case {
    const char* name;
    std::vector<int32_t> e;
    bool sizeByContent;  // else every residual has the same size
    bool kept;
    // Two sizings compare the block without and with prediction; a silent block needs only the
    // first, as the search finds nothing to try.
    int sizings;
  } cases[] = {
      {"periodic", periodic, true, true, 2},
      {"periodic, no gain in bytes", periodic, false, false, 2},
      {"silent", std::vector<int32_t>(1024, 0), true, false, 1},
  };
  for (auto& c : cases) {
    LtpChannelState st;
    std::vector<int32_t> e = c.e;
    int sizings = 0;
    const LtpBlockSize size = [&](const int32_t* r) -> int64_t {
      ++sizings;
      EXPECT_EQ(st.ltpEnabled, 0) << c.name;  // the switch bit is the same in both sizes
      // A constant 500 makes both sizes equal, and a tie must not count as a gain.
      return c.sizeByContent ? tool_test::Bytes(tool_test::ResidualBits(r, 1024)) : 500;
    };
    EXPECT_EQ(TryLtp(st, e.data(), 1024, 10, 44100, size), c.kept) << c.name;
    EXPECT_EQ(st.ltpEnabled, c.kept ? 1 : 0) << c.name;
    EXPECT_EQ(sizings, c.sizings) << c.name;
    if (!c.kept) {
      // A rejected trial leaves the residual unchanged.
      EXPECT_EQ(e, c.e) << c.name;
      continue;
    }
    EXPECT_EQ(LtpLag(st, 10), 77);
    int32_t coef[kLtpTaps];
    LtpCoefficients(st, coef);
    // A kept trial leaves the filtered residual in e, so synthesis with the stored codes must
    // bring back the input.
    LtpSynthesize(e.data(), 1024, LtpLag(st, 10), coef);
    EXPECT_EQ(e, c.e) << c.name;
  }
}

}  // namespace
