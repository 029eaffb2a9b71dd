#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/parcor.h"
#include "core/parcor_table.h"
#include "predict_signals.h"

namespace {

TEST(PredictParcorTable, EntriesFollowTheClosedForm) {
  EXPECT_EQ(ParcorTable[0], -1048544);
  EXPECT_EQ(ParcorTable[1], -1048288);
  EXPECT_EQ(ParcorTable[2], -1047776);
  EXPECT_EQ(ParcorTable[64], -516064);
  EXPECT_EQ(ParcorTable[127], 1032224);
  for (int a = -64; a <= 63; ++a) {
    const int64_t q = 2 * a + 129;
    EXPECT_EQ(ParcorTable[a + 64], 32 * q * q - (1 << 20)) << "a = " << a;
    const double companded = (std::pow((a + 0.5) / 64.0 + 1.0, 2.0) / 2.0 - 1.0) * (1 << 20);
    EXPECT_DOUBLE_EQ(ParcorTable[a + 64], companded) << "a = " << a;
  }
}

TEST(PredictParcor, ValuesPerPosition) {
  EXPECT_EQ(ParcorValue(1, -36), ParcorTable[-36 + 64]);
  EXPECT_EQ(ParcorValue(2, 26), -ParcorTable[26 + 64]);
  EXPECT_EQ(ParcorValue(3, 0), 8192);  // index 0 is not coefficient 0
  EXPECT_EQ(ParcorValue(500, 0), 8192);
  EXPECT_EQ(ParcorValue(3, -64), -64 * 16384 + 8192);
  EXPECT_EQ(ParcorValue(3, 63), 63 * 16384 + 8192);
  // Damaged indices are clamped to the valid range instead of reading past the table.
  EXPECT_EQ(ParcorValue(1, 1000), ParcorTable[127]);
  EXPECT_EQ(ParcorValue(2, -1000), -ParcorTable[0]);
  EXPECT_EQ(ParcorValue(7, 1 << 30), ParcorValue(7, 63));
}

TEST(PredictParcor, QuantizationEdges) {
  struct Case {
    int m;
    double g;
    int32_t index;
  } cases[] = {
      {1, -1.0, -64}, {1, 1.0, 63},   {1, -0.9, -36}, {1, 0.0, 26}, {1, -2.0, -64}, {1, NAN, 26},
      {2, 1.0, -64},  {2, -1.0, 63},  {2, 0.0, 26},
      {3, -1.0, -64}, {3, 0.999, 63}, {3, 1.0, 63},   {3, 0.0, 0},  {3, -0.001, -1}, {3, 5.0, 63},
  };
  for (const auto& c : cases) {
    std::vector<double> g(c.m, 0.0);
    g[c.m - 1] = c.g;
    std::vector<int32_t> a(c.m), par(c.m);
    QuantizeParcor(g.data(), c.m, a.data(), par.data());
    EXPECT_EQ(a[c.m - 1], c.index) << "m = " << c.m << ", g = " << c.g;
    EXPECT_EQ(par[c.m - 1], ParcorValue(c.m, c.index));
  }
}

TEST(PredictParcor, QuantizationStaysNearTheCoefficient) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> d(-0.999, 0.999);
  for (int t = 0; t < 2000; ++t) {
    double g[3] = {d(rng), d(rng), d(rng)};
    int32_t a[3], par[3];
    QuantizeParcor(g, 3, a, par);
    for (int m = 0; m < 3; ++m) {
      EXPECT_GE(a[m], -64);
      EXPECT_LE(a[m], 63);
      // The first two are companded; all reconstruct within a quantization step.
      EXPECT_NEAR(par[m] / 1048576.0, g[m], m < 2 ? 0.05 : 1.0 / 64) << m;
    }
  }
}

// The fixed-point conversion against the same recursion in exact rational terms
// (double is exact here: the products stay below 2^53).
TEST(PredictParcor, ConversionFollowsTheRecursion) {
  std::mt19937 rng(9);
  for (int P : {1, 2, 3, 4, 7, 16, 40}) {
    std::vector<int32_t> par, cof;
    predict_test::RandomValidCoefficients(rng, P, par, cof);
    std::vector<int64_t> expect(P, 0);
    for (int m = 1; m <= P; ++m) {
      std::vector<int64_t> prev = expect;
      for (int j = 1; j < m; ++j) {
        const int64_t v = int64_t{par[m - 1]} * prev[m - j - 1];
        expect[j - 1] = prev[j - 1] + ((v + (1 << 19)) >> 20);
      }
      expect[m - 1] = par[m - 1];
    }
    for (int j = 0; j < P; ++j) EXPECT_EQ(cof[j], expect[j]) << "P = " << P << ", j = " << j;
  }
  // Order 1 is the coefficient itself; order 2 by hand.
  int32_t par2[2] = {ParcorValue(1, -60), ParcorValue(2, -50)}, cof2[2];
  EXPECT_FALSE(ParcorToLpc(par2, 2, cof2));
  const int64_t p1 = par2[0], p2 = par2[1];
  EXPECT_EQ(cof2[0], p1 + ((p2 * p1 + (1 << 19)) >> 20));
  EXPECT_EQ(cof2[1], p2);
}

TEST(PredictParcor, OverflowIsReportedAndTheResultStaysDefined) {
  // Reflections all near +-1 make the direct form grow like binomial
  // coefficients, far beyond 2^31 at order 32.
  std::vector<int32_t> par(32), cof(32), again(32);
  for (int m = 1; m <= 32; ++m) par[m - 1] = ParcorValue(m, m == 1 ? 63 : m == 2 ? -64 : 63);
  EXPECT_TRUE(ParcorToLpc(par.data(), 32, cof.data()));
  // Deterministic: a decoder that ignores the flag derives the same values.
  EXPECT_TRUE(ParcorToLpc(par.data(), 32, again.data()));
  EXPECT_EQ(cof, again);
  // The overflow is found at the step where it happens.
  std::vector<int32_t> step(32, 0);
  int first = 0;
  for (int m = 1; m <= 32 && !first; ++m)
    if (ParcorStep(step.data(), m, par[m - 1])) first = m;
  EXPECT_GT(first, 2);
  EXPECT_FALSE(ParcorToLpc(par.data(), first - 1, cof.data()));
}

}  // namespace
