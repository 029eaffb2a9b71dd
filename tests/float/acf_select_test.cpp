#include "float/acf_select.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "float/acf_candidates.h"
#include "float/acf_fit.h"
#include "float/float_coder.h"
#include "float/float_record.h"
#include "float/float_shift.h"
#include "float/soft_float_mul.h"
#include "float_signals.h"

namespace {

using floatsig::Bits;
using floatsig::Kind;

// Codes one mono frame; returns the channel's multiplier.
uint32_t CodeFrame(FloatCoder& enc, const std::vector<uint32_t>& x, const FloatOptions& o, bool ra = false) {
  std::vector<int32_t> ip(x.size());
  const uint32_t* xp = x.data();
  int32_t* ipp = ip.data();
  enc.AnalyseFrame(&xp, &ipp, static_cast<int>(x.size()), ra, o);
  enc.WriteSection(o.mlz);
  return enc.Frame().ch[0].acf;
}

// Moves the i-th sample at or after `from` whose magnitude exceeds 1 by d
// units of its last place, off the grid of multiples.
void Nudge(std::vector<uint32_t>& x, size_t from, uint32_t d) {
  for (size_t i = from; i < x.size(); ++i)
    if (((x[i] >> 23) & 0xFFu) > 127u + 4u) {
      x[i] += d;
      return;
    }
}

FloatOptions Options(int acfMode, bool mlz) {
  FloatOptions o;
  o.acfMode = acfMode;
  o.mlz = mlz;
  return o;
}

// After frames without a multiplier, mode 1 searches again only while the
// retry counter is at most 3: in 4 of every 21 frames. Mode 2 always does.
TEST(AcfSelect, RetryCounterSearchesInFourOfEveryTwentyOneFrames) {
  const int n = 128;
  for (int mode : {1, 2}) {
    for (int t = 0; t <= 44; ++t) {
      std::mt19937 rng(static_cast<unsigned>(t));
      FloatCoder enc;
      enc.Init(1, n);
      for (int f = 0; f < t; ++f) ASSERT_EQ(CodeFrame(enc, floatsig::Frame(Kind::Int24, n, rng), Options(mode, false)), 0u);
      EXPECT_EQ(enc.State().ch[0].retry, t % 21) << "after " << t << " frames";
      const uint32_t a = CodeFrame(enc, floatsig::Frame(Kind::Multiples, n, rng), Options(mode, false));
      const bool found = a == Bits(floatsig::kA);
      EXPECT_EQ(found, mode == 2 || t % 21 <= 3) << "mode " << mode << ", multiples after " << t << " frames";
      EXPECT_EQ(enc.State().ch[0].retry, found ? 0 : (t + 1) % 21);
    }
  }
}

TEST(AcfSelect, RandomAccessDoesNotResetTheRetryCounter) {
  const int n = 256;
  std::mt19937 rng(1);
  FloatCoder enc;
  enc.Init(1, n);
  for (int f = 0; f < 6; ++f) CodeFrame(enc, floatsig::Frame(Kind::Int24, n, rng), Options(1, false), f % 2 == 0);
  EXPECT_EQ(enc.State().ch[0].retry, 6);
  EXPECT_EQ(CodeFrame(enc, floatsig::Frame(Kind::Multiples, n, rng), Options(1, false), true), 0u);
}

// A multiplier that misses a few samples is kept as a partial fit with MLZ,
// and never without.
TEST(AcfSelect, PartialFitsOnlyWithMlz) {
  const int n = 2048;
  std::mt19937 rng(2);
  std::vector<uint32_t> x = floatsig::Frame(Kind::Multiples, n, rng);
  for (size_t i : {100u, 900u, 1700u}) Nudge(x, i, 3);  // a few samples off the grid
  for (bool mlz : {true, false}) {
    for (int mode : {1, 2}) {
      FloatCoder enc;
      enc.Init(1, n);
      const uint32_t a = CodeFrame(enc, x, Options(mode, mlz));
      EXPECT_EQ(a, mlz ? Bits(floatsig::kA) : 0u) << "mode " << mode << " mlz " << mlz;
      EXPECT_EQ(enc.Frame().ch[0].partial, mlz) << "mode " << mode << " mlz " << mlz;
    }
  }
}

TEST(AcfSelect, FixedGainIsTriedThenOtherChannelsThenPartially) {
  const int n = 1024;
  std::mt19937 rng(3);
  FloatOptions o = Options(3, true);
  o.gain = floatsig::kA * 0.25f;  // magnitude scaled into [1, 2): kA
  FloatCoder enc;
  enc.Init(1, n);
  EXPECT_EQ(CodeFrame(enc, floatsig::Frame(Kind::Multiples, n, rng), o), Bits(floatsig::kA));
  // content the gain does not fit: none found
  EXPECT_EQ(CodeFrame(enc, floatsig::Frame(Kind::Int24, n, rng), o), 0u);
  // nearly fitting content: a partial fit (limit n/10)
  std::vector<uint32_t> x = floatsig::Frame(Kind::Multiples, n, rng);
  for (size_t i : {10u, 20u, 30u}) Nudge(x, i, 1);
  std::vector<uint32_t> y(x.size());
  ASSERT_FALSE(AcfExactTest(x.data(), n, Bits(floatsig::kA), y.data()));
  EXPECT_EQ(CodeFrame(enc, x, o), Bits(floatsig::kA));
  EXPECT_TRUE(enc.Frame().ch[0].partial);
}

TEST(AcfExactTest, PassesOnMultiplesAndLeavesTheQuotients) {
  const int n = 512;
  std::mt19937 rng(4);
  std::vector<uint32_t> x = floatsig::Frame(Kind::Multiples, n, rng);
  x[3] = 0x80000000u;  // -0, a denormal, an infinity and a NaN take no part
  x[4] = 0x00000005u;
  x[5] = 0x7F800000u;
  x[6] = 0x7FC01234u;
  std::vector<uint32_t> y(static_cast<size_t>(n));
  const uint32_t a = Bits(floatsig::kA);
  ASSERT_TRUE(AcfExactTest(x.data(), n, a, y.data()));
  for (int i = 0; i < n; ++i) {
    if (!IsNormalWord(x[static_cast<size_t>(i)])) {
      EXPECT_EQ(y[static_cast<size_t>(i)], 0u);
      continue;
    }
    EXPECT_EQ(y[static_cast<size_t>(i)] & 1u, 0u);
    EXPECT_EQ(WordOf(SoftFloatMul(RecordOf(y[static_cast<size_t>(i)]), RecordOf(a))), x[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(AcfPartialTest(x.data(), n, a, y.data()), 0);

  // samples off the grid of products: the nearest product below is a unit or
  // two away, half a bit length of at most 1 each
  for (size_t i : {100u, 200u, 300u}) Nudge(x, i, 1);
  EXPECT_FALSE(AcfExactTest(x.data(), n, a, y.data()));
  EXPECT_LE(AcfPartialTest(x.data(), n, a, y.data()), 3);
  // nothing in common: differences of a unit or two in many samples
  const std::vector<uint32_t> noise = floatsig::Frame(Kind::Int24, n, rng);
  EXPECT_GT(AcfPartialTest(noise.data(), n, a, y.data()) * 24, n);
  // quotients below the normal range cannot be held: 32 each, and past 3n the test gives up
  std::vector<uint32_t> tiny(static_cast<size_t>(n));
  for (auto& w : tiny) w = 0x00800000u | (rng() & 0x7FFFFFu);
  EXPECT_EQ(AcfPartialTest(tiny.data(), n, a, y.data()), 5 * n);
}

TEST(AcfCandidates, FindTheCommonFactor) {
  const int n = 1024;
  std::mt19937 rng(5);
  struct Case {
    Kind kind;
    uint32_t expect;
  } cases[] = {{Kind::Multiples, Bits(floatsig::kA)}, {Kind::GainMix, Bits(floatsig::kGain * 2.0f)}};
  for (const auto& c : cases) {
    const std::vector<uint32_t> x = floatsig::Frame(c.kind, n, rng);
    bool found = false;
    for (float v : AcfCandidates(x.data(), n)) found = found || ScaleToUnitRange(v) == c.expect;
    EXPECT_TRUE(found) << std::hex << c.expect;
  }
  // no normal samples: nothing but 1
  const std::vector<uint32_t> silence(16, 0);
  for (float v : AcfCandidates(silence.data(), 16)) EXPECT_EQ(v, 1.0f);
}

TEST(FloatShift, HistogramRuleAndThePreviousShift) {
  const int n = 512;
  std::mt19937 rng(6);
  const auto v = floatsig::Walk(n, 16, rng);
  std::vector<uint32_t> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = Bits(static_cast<float>(v[static_cast<size_t>(i)]) / 32768.0f);
  // the lowest bit of 16-bit values / 32768 weighs 2^-15: shift 8
  struct Case {
    int previous, shift;
  } cases[] = {{127, 8}, {0, 8}, {7, 8}, {8, 8}, {9, 9}, {12, 12}, {13, 8}};
  for (const auto& c : cases) EXPECT_EQ(FloatShift(x.data(), n, c.previous, false).shift, c.shift) << c.previous;
  // with a multiplier the previous shift does not count
  EXPECT_EQ(FloatShift(x.data(), n, 10, true).shift, 8);
  EXPECT_FALSE(FloatShift(x.data(), n, 0, true).refused);
  // full 24-bit mantissas use the window's lowest position: a multiplier is refused
  std::vector<uint32_t> full(static_cast<size_t>(n));
  for (auto& w : full) w = 0x3F800000u | (rng() & 0x7FFFFFu);
  EXPECT_TRUE(FloatShift(full.data(), n, 0, true).refused);
  EXPECT_EQ(FloatShift(full.data(), n, 0, false).shift, 1);  // one above the largest exponent
  // no normal value at all
  const std::vector<uint32_t> specials{0, 0x80000000u, 0x7F800000u, 0x00000001u};
  EXPECT_EQ(FloatShift(specials.data(), 4, 5, false).shift, 0);
}

}  // namespace
