#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/rls_matrix.h"
#include "tools/rls_stage.h"
#include "tools/rlslms_arith.h"

namespace {

// The quadratic form s = h'k comes out as q * 2^(s_q - 32) in both branches,
// and after the normalisation q lies in [2^28, 2^29) with E = b + 3 (b the
// bit length of s, s_k = 0): E grows with s and is continuous across
// b = 28 / 29. (Reading s_q as b in the branch b <= 28 would make E jump by
// 27 there and give a Kalman gain wrong by that power of two.)
TEST(RlsStage, QuadFormExponentIsContinuous) {
  for (int b = 1; b <= 40; ++b) {
    for (const int64_t s : {int64_t{1} << (b - 1), (int64_t{1} << b) - 1, int64_t{3} << (b - 1) >> 1}) {
      if (s <= 0 || BitLength64(static_cast<uint64_t>(s)) != b) continue;
      const RlsQuad quad = RlsQuadForm(s);
      const double back = std::ldexp(static_cast<double>(quad.q), quad.sq - 32);
      EXPECT_NEAR(back / static_cast<double>(s), 1.0, 1e-8) << "s = " << s;
      const RlsNormalised norm = RlsNormalise(quad, 0);
      EXPECT_EQ(norm.E, b + 3) << "s = " << s;
    }
  }
}

// The gain factor is 2^30 / (1 + h'Ph) whatever the exponents: with h'Ph =
// s * 2^(s_k - 28) (P in units of 2^-60), g must not depend on how the value
// splits into s and s_k. This holds only when the normalisation shifts q
// itself and both quadratic-form branches keep the same format.
TEST(RlsStage, GainFactorDependsOnlyOnTheQuadraticForm) {
  for (int sk = -24; sk <= 20; sk += 4) {
    for (int e = 0; e <= 44; ++e) {
      for (const int64_t s : {int64_t{1} << e, (int64_t{3} << e) >> 1, -(int64_t{1} << e)}) {
        if (s == 0) continue;
        const double x = std::ldexp(static_cast<double>(s), sk - 28);
        if (x <= -0.5 || x > std::ldexp(1, 20)) continue;  // P h'h is never that negative
        const RlsNormalised norm = RlsNormalise(RlsQuadForm(s), sk);
        if (norm.E < 12 || norm.resetMatrix) continue;  // small E: see GainFactorAtSmallExponents
        const double want = std::ldexp(1, 30) / (1 + x);
        const double g = RlsGainFactor(norm.q, norm.E);
        EXPECT_NEAR(g / want, 1.0, 1e-3) << "s = " << s << ", s_k = " << sk << ", E = " << norm.E;
      }
    }
  }
}

// Right after a reset the history is empty: k = 0, s = 0 and E = -d (-16
// for the reset matrix), far below 0. The power 2^(60 - E) then does not fit
// in 64 bits and counts as 0, and g = 2^30 (28 - E > 32); nothing of it
// reaches the weights because k = 0, while P is still scaled by 1 + 1/lambda.
TEST(RlsStage, EmptyHistoryAfterReset) {
  const RlsNormalised norm = RlsNormalise(RlsQuadForm(0), -16);
  EXPECT_EQ(norm.E, -16);
  EXPECT_EQ(norm.q, 0);
  EXPECT_FALSE(norm.resetMatrix);
  EXPECT_EQ(RlsGainFactor(norm.q, norm.E), 1 << 30);

  for (const auto* kernels : {&RlsLmsFastKernels(), &RlsLmsReferenceKernels()}) {
    const int n = 8;
    std::vector<int64_t> P(kRlsMatrixRoom);
    RlsResetMatrix(P.data(), n);
    std::vector<int32_t> h(n, 0), w(n, 0);
    EXPECT_EQ(RlsUpdate(n, h.data(), w.data(), P.data(), 1234, 0, MakeRlsLambda(99), *kernels), 1234);
    EXPECT_EQ(w, std::vector<int32_t>(n, 0));
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) EXPECT_EQ(P[r * n + c], r == c ? RLS_DELTA + RLS_DELTA / 99 : 0);
  }
}

// Exponents where the given formulas leave 0..63: each has one result.
TEST(RlsStage, GainFactorAtSmallAndLargeExponents) {
  const struct {
    int64_t q;
    int E;
    int32_t g;
  } cases[] = {
      {0, 5, 1 << 30},                                  // q = 0
      {12345, -5, 1 << 30},                             // 28 - E > 32
      {int64_t{1} << 28, -4, 0},                        // (2^62 / q) << 32 keeps no low bits
      {(int64_t{1} << 60) + (int64_t{1} << 28), 0, 3 << 28},  // divide, then shift: 3 << 28
      {int64_t{1} << 29, 40, int32_t{1} << 21},         // 2^50 / 2^29
      {int64_t{1} << 20, 91, 0},                        // 2^(90 - E) below 1
      {-(int64_t{1} << 29), 40, -(int32_t{1} << 21)},   // negative q divides as it is
  };
  for (const auto& c : cases) EXPECT_EQ(RlsGainFactor(c.q, c.E), c.g) << "q = " << c.q << ", E = " << c.E;

  // E above 60 resets the matrix and keeps q; 2^(60 - E) of exactly 2^63
  // wraps like every other 64-bit value.
  const RlsNormalised high = RlsNormalise({int64_t{1} << 40, 30}, 40);
  EXPECT_TRUE(high.resetMatrix);
  EXPECT_EQ(high.q, int64_t{1} << 28);
  const RlsNormalised wrap = RlsNormalise({100, 0}, -3);
  EXPECT_EQ(wrap.q, Add64(100, INT64_MIN));
}

// s_g keeps every Kalman entry within 31 bits.
TEST(RlsStage, KalmanVectorStaysWithin31Bits) {
  const int32_t k[4] = {(1 << 28) - 1, -(1 << 28), 12345, 0};
  for (int sk = -70; sk <= 40; ++sk) {
    int32_t kappa[4];
    const int sg = RlsKalmanVector(k, 4, (1 << 30) + 7, sk, kappa);
    for (int32_t v : kappa) EXPECT_LE(Abs64(v), uint64_t{1} << 30) << "s_k = " << sk;
    EXPECT_GE(sg, 0);
  }
}

}  // namespace
