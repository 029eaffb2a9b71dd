#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tools/rls_matrix.h"
#include "tools/rlslms_kernels.h"
#include "tools/rlslms_kernels_avx2.h"

namespace {

const RlsLmsKernels& Ref() { return RlsLmsReferenceKernels(); }

// Every optimised set this machine can run, by name.
struct Variant {
  const char* name;
  const RlsLmsKernels* kernels;
};
std::vector<Variant> Variants() {
  std::vector<Variant> v = {{"portable", &RlsLmsPortableKernels()}};
  if (RlsLmsAvx2Kernels()) v.push_back({"avx2", RlsLmsAvx2Kernels()});
  return v;
}

// Values of a random magnitude (1 to `bits` bits) and sign, so that small,
// large and extreme values all occur.
struct Values {
  std::mt19937_64 rng;
  explicit Values(uint64_t seed) : rng(seed) {}
  int64_t Next(int bits) {
    const int b = static_cast<int>(rng() % static_cast<uint64_t>(bits)) + 1;
    const uint64_t mask = b >= 64 ? ~uint64_t{0} : (uint64_t{1} << b) - 1;
    return static_cast<int64_t>(rng() & mask) * ((rng() & 1) ? -1 : 1);
  }
  int32_t Next32(int bits) { return static_cast<int32_t>(Next(bits > 31 ? 31 : bits)); }
};

TEST(RlsLmsKernels, DotAndLmsWeightsMatchReference) {
  Values v(1);
  for (int t = 0; t < 400; ++t) {
    const int n = static_cast<int>(v.rng() % 1100);
    std::vector<int32_t> a(n), b(n);
    for (int i = 0; i < n; ++i) {
      a[i] = v.Next32(31);
      b[i] = t % 4 == 0 ? (v.rng() & 1 ? INT32_MIN : INT32_MAX) : v.Next32(31);
    }
    // Step factors inside and outside 32 bits take different paths.
    const int64_t g = t % 3 == 0 ? v.Next(63) : v.Next(31);
    auto wr = b;
    Ref().lmsWeights(wr.data(), a.data(), n, g);
    for (const Variant& k : Variants()) {
      ASSERT_EQ(k.kernels->dot(a.data(), b.data(), n), Ref().dot(a.data(), b.data(), n)) << k.name << ", n = " << n;
      auto wf = b;
      k.kernels->lmsWeights(wf.data(), a.data(), n, g);
      ASSERT_EQ(wf, wr) << k.name << ", n = " << n << ", g = " << g;
    }
  }
}

// Symmetric matrices as the stage keeps them, from tiny to near the reset
// limit, with the histories and gain vectors it sees.
std::vector<int64_t> RandomMatrix(Values& v, int n, int bits) {
  std::vector<int64_t> P(kRlsMatrixRoom, 0);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) P[r * n + c] = P[c * n + r] = v.Next(bits);
  return P;
}

TEST(RlsLmsKernels, GainVectorMatchesReference) {
  Values v(2);
  for (int t = 0; t < 600; ++t) {
    const int n = 2 * static_cast<int>(v.rng() % 16);
    const auto P = RandomMatrix(v, n, t % 5 == 0 ? 64 : 62);
    std::vector<int32_t> h(32);
    for (auto& x : h) x = v.Next32(28);
    int64_t vr[32] = {};
    const int dr = Ref().gainVector(P.data(), n, h.data(), vr);
    for (const Variant& k : Variants()) {
      int64_t vf[32] = {};
      ASSERT_EQ(k.kernels->gainVector(P.data(), n, h.data(), vf), dr) << k.name;
      for (int r = 0; r < n; ++r) ASSERT_EQ(vf[r], vr[r]) << k.name << ", n = " << n << ", row " << r;
    }
  }
}

TEST(RlsLmsKernels, MatrixUpdateMatchesReference) {
  Values v(3);
  const int lambdas[] = {0, 1, 2, 3, 20, 99, 500, 999, 1000, 1023};
  for (int t = 0; t < 1500; ++t) {
    const int n = 2 * static_cast<int>(v.rng() % 16);
    // Near 2^62 some rows leave the range and reset the matrix.
    auto P = RandomMatrix(v, n, t % 4 == 0 ? 63 : 60);
    std::vector<int32_t> k(32), kappa(32);
    for (auto& x : k) x = v.Next32(28);
    for (auto& x : kappa) x = v.Next32(30);
    const int shift = t % 7 == 0 ? static_cast<int>(v.rng() % 160) - 80 : static_cast<int>(v.rng() % 40) - 30;
    const RlsLambda lambda = MakeRlsLambda(t < 200 ? lambdas[t % 10] : static_cast<int>(v.rng() % 1024));
    auto Pr = P;
    Ref().matrixUpdate(Pr.data(), n, k.data(), kappa.data(), shift, lambda);
    for (const Variant& kv : Variants()) {
      auto Pf = P;
      kv.kernels->matrixUpdate(Pf.data(), n, k.data(), kappa.data(), shift, lambda);
      ASSERT_EQ(Pf, Pr) << kv.name << ", n = " << n << ", shift = " << shift << ", lambda = " << lambda.lambda;
    }
  }
}

// The prepared division is exact for every code of the forgetting-factor
// field and every magnitude below the reset limit.
TEST(RlsLmsKernels, LambdaDivisionIsExact) {
  Values v(4);
  std::vector<int64_t> P(kRlsMatrixRoom, 0);
  const int32_t k[2] = {0, 0}, kappa[2] = {0, 0};  // x = P itself
  for (int lambda = 2; lambda < 1024; ++lambda) {
    const RlsLambda d = MakeRlsLambda(lambda);
    for (int t = 0; t < 40; ++t) {
      const int64_t x = t == 0 ? (int64_t{1} << 62) - 2 : t == 1 ? -(int64_t{1} << 62) + 1 : v.Next(62);
      for (const Variant& kv : Variants()) {
        P[0] = x;
        kv.kernels->matrixUpdate(P.data(), 1, k, kappa, 0, d);
        ASSERT_EQ(P[0], x + x / lambda) << kv.name << ": " << x << " / " << lambda;
      }
    }
  }
}

// A row that leaves the range resets the matrix and skips its own remaining
// elements; the rows after it are updated on the reset matrix.
TEST(RlsLmsKernels, MatrixResetMidway) {
  const int n = 3;
  auto all = Variants();
  all.push_back({"reference", &Ref()});
  for (const Variant& v : all) {
    const RlsLmsKernels* k = v.kernels;
    std::vector<int64_t> P(kRlsMatrixRoom, 0);
    P[0] = 1000;
    P[1 * n + 0] = P[0 * n + 1] = (int64_t{1} << 62) - 10;  // row 1, column 0 leaves the range
    P[1 * n + 1] = P[2 * n + 2] = 5000;
    const int32_t kv[3] = {-100, 0, 0}, kappa[3] = {1, 1, 0};
    k->matrixUpdate(P.data(), n, kv, kappa, 0, MakeRlsLambda(999));
    std::vector<int64_t> want(kRlsMatrixRoom, 0);
    want[0] = RLS_DELTA;                             // row 0 was updated, then wiped by the reset
    want[1 * n + 1] = RLS_DELTA;                     // the rest of row 1 is skipped
    want[2 * n + 2] = RLS_DELTA + RLS_DELTA / 999;   // row 2 is updated on the reset matrix
    EXPECT_EQ(P, want) << v.name;
  }
}

}  // namespace
