#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "rlslms_signals.h"
#include "tools/rlslms_cascade.h"
#include "tools/rlslms_tables.h"

namespace {

using rlslms_test::Noise;
using rlslms_test::Sine;

bool SameState(const RlsLmsChannelState& a, const RlsLmsChannelState& b) {
  return a.history == b.history && a.weights == b.weights && a.matrix == b.matrix;
}

// Every built-in set and the fallback set.
std::vector<RlsLmsParams> AllSets() {
  std::vector<RlsLmsParams> sets;
  for (int c = 0; c < kRlsLmsRateClasses; ++c)
    for (int m = 1; m <= kRlsLmsModes; ++m) sets.push_back(RlsLmsLoadParams(m, c));
  sets.push_back(RlsLmsFallbackParams);
  return sets;
}

struct SignalCase {
  const char* name;
  bool sine;
  int bits;
};
// Loud wide signals reach the rare branches: a matrix reset for E > 60,
// s_k >= 12, left shifts in the matrix update and resets in mid-row.
const SignalCase kSignals[] = {{"sine16", true, 16}, {"noise16", false, 16}, {"sine24", true, 24},
                               {"sine32", true, 32}, {"noise32", false, 32}};

// Three frames of one channel (a reset before the first), encoded and then
// decoded: the samples come back and both sides end in the same state.
TEST(RlsLmsCascade, DecodingInvertsEncodingForEverySet) {
  std::mt19937 rng(1);
  for (const RlsLmsParams& p : AllSets()) {
    for (const SignalCase& s : kSignals) {
      const int n = 700;
      RlsLmsChannelState enc, dec;
      RlsLmsReset(enc, p);
      RlsLmsReset(dec, p);
      for (int f = 0; f < 3; ++f) {
        const auto x = s.sine ? Sine(rng, n, s.bits, f) : Noise(rng, n, s.bits);
        std::vector<int32_t> r(n), y(n);
        ASSERT_TRUE(RlsLmsCascade(x.data(), r.data(), n, enc, p, f == 0, RlsLmsDirection::kEncode));
        ASSERT_TRUE(RlsLmsCascade(r.data(), y.data(), n, dec, p, f == 0, RlsLmsDirection::kDecode));
        ASSERT_EQ(y, x) << s.name << ", C = " << p.stageCount << ", n_1 = " << p.order[1] << ", frame " << f;
        ASSERT_TRUE(SameState(enc, dec)) << s.name;
      }
    }
  }
}

TEST(RlsLmsCascade, PairDecodingInvertsEncoding) {
  std::mt19937 rng(2);
  for (const RlsLmsParams& p : AllSets()) {
    for (const SignalCase& s : kSignals) {
      const int n = 500;
      RlsLmsChannelState encA, encB, decA, decB;
      for (auto* st : {&encA, &encB, &decA, &decB}) RlsLmsReset(*st, p);
      for (int f = 0; f < 2; ++f) {
        const auto a = s.sine ? Sine(rng, n, s.bits, f) : Noise(rng, n, s.bits);
        const auto b = s.sine ? Sine(rng, n, s.bits, f + 0.5) : Noise(rng, n, s.bits);
        std::vector<int32_t> ra(n), rb(n), ya(a), yb(b);
        ASSERT_TRUE(RlsLmsCascadePair(a.data(), b.data(), ra.data(), rb.data(), n, encA, encB, p, f == 0,
                                      RlsLmsDirection::kEncode));
        ya = ra;
        yb = rb;
        ASSERT_TRUE(RlsLmsCascadePair(ya.data(), yb.data(), ya.data(), yb.data(), n, decA, decB, p, f == 0,
                                      RlsLmsDirection::kDecode));
        ASSERT_EQ(ya, a) << s.name << ", C = " << p.stageCount;
        ASSERT_EQ(yb, b) << s.name << ", C = " << p.stageCount;
        ASSERT_TRUE(SameState(encA, decA) && SameState(encB, decB)) << s.name;
      }
    }
  }
}

// The fast kernels (and the portable ones) and the reference kernels give the
// same residuals and states, block after block, single and paired.
TEST(RlsLmsCascade, FastKernelsMatchReference) {
  std::mt19937 rng(3);
  for (const RlsLmsKernels* fast : {&RlsLmsFastKernels(), &RlsLmsPortableKernels()}) {
    for (const RlsLmsParams& p : AllSets()) {
      for (const SignalCase& s : kSignals) {
        const int n = 400;
        RlsLmsChannelState fa, fb, ra, rb;
        for (auto* st : {&fa, &fb, &ra, &rb}) RlsLmsReset(*st, p);
        for (int f = 0; f < 2; ++f) {
          const auto a = s.sine ? Sine(rng, n, s.bits, f) : Noise(rng, n, s.bits);
          const auto b = Noise(rng, n, s.bits);
          std::vector<int32_t> outF(n), outR(n), outF2(n), outR2(n);
          RlsLmsCascade(a.data(), outF.data(), n, fa, p, f == 0, RlsLmsDirection::kEncode, *fast);
          RlsLmsCascade(a.data(), outR.data(), n, ra, p, f == 0, RlsLmsDirection::kEncode,
                        RlsLmsReferenceKernels());
          ASSERT_EQ(outF, outR) << s.name;
          RlsLmsCascadePair(a.data(), b.data(), outF.data(), outF2.data(), n, fa, fb, p, false,
                            RlsLmsDirection::kEncode, *fast);
          RlsLmsCascadePair(a.data(), b.data(), outR.data(), outR2.data(), n, ra, rb, p, false,
                            RlsLmsDirection::kEncode, RlsLmsReferenceKernels());
          ASSERT_EQ(outF, outR) << s.name;
          ASSERT_EQ(outF2, outR2) << s.name;
          ASSERT_TRUE(SameState(fa, ra) && SameState(fb, rb)) << s.name;
        }
      }
    }
  }
}

// The set used by the timing tests below: no RLS stage, one LMS stage of
// order 2, so that while the LMS weights stay 0 the residual is exactly the
// first difference of the samples.
RlsLmsParams TinyLms() {
  RlsLmsParams p = RlsLmsFallbackParams;
  p.order[2] = 2;
  return p;
}

std::vector<int32_t> Residual(const std::vector<int32_t>& x, const RlsLmsParams& p, bool reset) {
  RlsLmsChannelState st;
  RlsLmsReset(st, p);
  std::vector<int32_t> r(x.size());
  RlsLmsCascade(x.data(), r.data(), static_cast<int>(x.size()), st, p, reset, RlsLmsDirection::kEncode);
  return r;
}

// In a reset block of 2048 samples the LMS stages are not fed up to sample
// 64 = 2048 / 32: an impulse at sample 64 never reaches them (the residual
// stays the first difference), one at sample 65 does.
TEST(RlsLmsCascade, LmsStagesStartAfterOneThirtySecondOfAResetBlock) {
  for (const int at : {64, 65}) {
    std::vector<int32_t> x(2048, 0);
    x[at] = 1000;
    const auto r = Residual(x, TinyLms(), true);
    bool firstDifference = true;
    for (int i = 0; i < 2048; ++i) firstDifference &= r[i] == x[i] - (i ? x[i - 1] : 0);
    EXPECT_EQ(firstDifference, at == 64) << "impulse at " << at;
  }
  // Without the reset flag nothing is gated.
  std::vector<int32_t> x(2048, 0);
  x[10] = 1000;
  const auto r = Residual(x, TinyLms(), false);
  EXPECT_NE(r[12], 0);
}

// In a reset block the forgetting factor is lambda_ra up to sample 300 and
// lambda_normal from sample 301: a different lambda_normal first changes the
// matrix after sample 301 and so the residual of sample 303.
TEST(RlsLmsCascade, ForgettingFactorChangesAtSample301) {
  std::mt19937 rng(4);
  const auto x = Noise(rng, 600, 16);
  RlsLmsParams p = RlsLmsLoadParams(1, 0), q = p;
  q.lambdaNormal = 500;
  const auto rp = Residual(x, p, true), rq = Residual(x, q, true);
  int first = 0;
  while (first < 600 && rp[first] == rq[first]) ++first;
  EXPECT_EQ(first, 303);
}

// With the fallback set the RLS stage predicts 0, passes its input on and
// keeps no history: the LMS stage's history follows the DPCM entry directly
// and holds the last 8 first differences.
TEST(RlsLmsCascade, FallbackSetHasNoRlsHistory) {
  std::mt19937 rng(5);
  const auto x = Noise(rng, 100, 12);
  RlsLmsChannelState st;
  RlsLmsReset(st, RlsLmsFallbackParams);
  std::vector<int32_t> r(100);
  RlsLmsCascade(x.data(), r.data(), 100, st, RlsLmsFallbackParams, true, RlsLmsDirection::kEncode);
  EXPECT_EQ(st.history[0], x[99]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(st.history[1 + i], x[92 + i] - x[91 + i]) << i;
  EXPECT_EQ(st.history[9], 0);
}

// A pair shares channel A's RLS history: per sample A appends its entry,
// then B; B's own RLS history is not used.
TEST(RlsLmsCascade, PairSharesChannelARlsHistory) {
  std::mt19937 rng(6);
  const RlsLmsParams p = RlsLmsLoadParams(1, 0);  // n_1 = 8: the last 4 samples of each
  const int n = 50;
  const auto a = Noise(rng, n, 12), b = Noise(rng, n, 12);
  RlsLmsChannelState sa, sb;
  RlsLmsReset(sa, p);
  RlsLmsReset(sb, p);
  std::vector<int32_t> ra(n), rb(n);
  RlsLmsCascadePair(a.data(), b.data(), ra.data(), rb.data(), n, sa, sb, p, true, RlsLmsDirection::kEncode);
  for (int j = 0; j < 4; ++j) {
    const int i = n - 4 + j;
    EXPECT_EQ(sa.history[1 + 2 * j], a[i] - a[i - 1]);  // (16 a[i] - 16 a[i-1]) >> 4
    EXPECT_EQ(sa.history[2 + 2 * j], b[i] - b[i - 1]);
  }
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(sb.history[i], 0);
}

// Sign-sign adaptation: toward sign(d) * sign(p), a prediction of 0 counting
// as positive, saturating at the 32-bit limits; w_0, w_1 never move.
TEST(RlsLmsCascade, CombinerAdaptationSaturates) {
  const int32_t sigma = 16777;
  const struct {
    int32_t w;
    int32_t p;
    int64_t d;  // x16 - S
    int32_t want;
  } cases[] = {
      {100, 5, 1, 100 + sigma},          {100, -5, 1, 100 - sigma},
      {100, 0, 1, 100 + sigma},          {100, 5, -1, 100 - sigma},
      {100, -5, -1, 100 + sigma},        {100, 0, -1, 100 + sigma},
      {100, 5, 0, 100},                  {INT32_MAX - 5, 1, 1, INT32_MAX},
      {INT32_MAX, 1, 1, INT32_MAX},      {INT32_MIN + 5, -1, 1, INT32_MIN},
      {INT32_MIN, 1, -1, INT32_MIN},     {INT32_MAX, -1, 1, INT32_MAX - sigma},
  };
  for (const auto& c : cases) {
    int32_t w[3] = {7, 8, c.w};
    const int32_t p[3] = {1, 1, c.p};
    RlsLmsCombinerAdapt(w, p, 3, 0, -c.d, sigma);
    EXPECT_EQ(w[2], c.want) << "w = " << c.w << ", p = " << c.p << ", d = " << c.d;
    EXPECT_EQ(w[0], 7);
    EXPECT_EQ(w[1], 8);
  }
}

TEST(RlsLmsCascade, RefusesInvalidSets) {
  RlsLmsParams p = RlsLmsLoadParams(1, 0);
  p.order[1] = 7;  // odd RLS order
  RlsLmsChannelState st;
  int32_t x[4] = {1, 2, 3, 4}, r[4] = {};
  EXPECT_FALSE(RlsLmsCascade(x, r, 4, st, p, true, RlsLmsDirection::kEncode));
  EXPECT_FALSE(RlsLmsCascadePair(x, x, r, r, 4, st, st, RlsLmsLoadParams(1, 0), true, RlsLmsDirection::kEncode));
}

}  // namespace
