// The kernels of the LTP search in every compiled variant, bit for bit
// against their plain versions (the lag and the gains, and so the stream,
// must not depend on the processor).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "isa_variants.h"
#include "tools/ltp_kernels.h"

namespace {

using isa_test::IsaScope;
using isa_test::Variant;

// Every test of this suite runs once for each entry of isa_test::kVariants. The requirement sits
// in SetUp, so it is evaluated before a test body sets the variant's mask.
class LtpKernelVariant : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override { ORVANE_REQUIRE_VARIANT(GetParam()); }
};

// Compares representations, not values: 0.0 against -0.0 fails, and two NaNs with the same bits
// pass. The n == 0 case returns early because an empty vector may hand over a null pointer, which
// memcmp must not get.
bool SameBits(const double* a, const double* b, size_t n) { return n == 0 || std::memcmp(a, b, sizeof(double) * n) == 0; }

TEST_P(LtpKernelVariant, CompandingIsTheBitsOfThePlainVersion) {
  IsaScope scope(GetParam().mask);
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    // Short lengths 0 .. 39 cover the empty block and the odd tails after whole vectors; the last
    // 50 rounds take 4000 .. 4199.
    const int n = round < 150 ? static_cast<int>(rng() % 40) : 4000 + static_cast<int>(rng() % 200);
    std::vector<int32_t> e(n);
    const int bits = 1 + static_cast<int>(rng() % 32);
    // The shift is 31 .. 0, never the undefined 32. With bits = 1 only -1 and 0 remain, with 32
    // the full range does.
    for (int32_t& v : e) v = static_cast<int32_t>(rng()) >> (32 - bits);
    if (n > 2) {
      e[0] = INT32_MIN;
      e[1] = INT32_MAX;
      e[2] = 0;
    }
    const double d = std::ldexp(1.0 + (rng() % 1000) / 999.0, static_cast<int>(rng() % 40) - 10);
    std::vector<double> want(n), got(n);
    LtpCompandRef(e.data(), n, d, want.data());
    LtpCompand(e.data(), n, d, got.data());
    ASSERT_TRUE(SameBits(want.data(), got.data(), want.size())) << "n " << n << " d " << d;
  }
}

TEST_P(LtpKernelVariant, GainSystemIsTheBitsOfThePlainVersion) {
  IsaScope scope(GetParam().mask);
  std::mt19937 rng(4);
  std::normal_distribution<double> value(0.0, 300.0);
  for (int round = 0; round < 200; ++round) {
    const int n = static_cast<int>(rng() % 3000);
    const int lag = 4 + static_cast<int>(rng() % 300);
    // The lag + 2 leading zeros keep reads back to x[-(lag + 2)] inside buf.
    std::vector<double> buf(lag + 2 + n, 0.0);
    double* x = buf.data() + lag + 2;  // zeros before the block, as in the search
    for (int i = 0; i < n; ++i) x[i] = value(rng);
    double A[25], r[5], Aref[25], rref[5];
    LtpGainSystemRef(x, n, lag, Aref, rref);
    LtpGainSystem(x, n, lag, A, r);
    ASSERT_TRUE(SameBits(r, rref, 5)) << "n " << n << " lag " << lag;
    // Row a is compared up to its diagonal, a + 1 entries, so nothing is required of the upper
    // triangle.
    for (int a = 0; a < 5; ++a)
      ASSERT_TRUE(SameBits(A + 5 * a, Aref + 5 * a, a + 1)) << "row " << a << ", n " << n << " lag " << lag;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, LtpKernelVariant, ::testing::ValuesIn(isa_test::kVariants), isa_test::VariantName);

// The portable versions against the plain ones.
TEST(LtpKernels, PortableVersionsAreTheBitsOfThePlainOnes) {
  IsaScope scope(0);
  std::mt19937 rng(5);
  std::vector<int32_t> e(777);
  for (int32_t& v : e) v = static_cast<int32_t>(rng());
  // The companded block lands behind 1000 zeros, more than the 202 that lag 200 needs, and then
  // serves as input of the gain system.
  std::vector<double> x(1000 + 777, 0.0), want(777);
  LtpCompandRef(e.data(), 777, 123.5, want.data());
  LtpCompand(e.data(), 777, 123.5, x.data() + 1000);
  ASSERT_TRUE(SameBits(want.data(), x.data() + 1000, 777));
  double A[25], r[5], Aref[25], rref[5];
  LtpGainSystemRef(x.data() + 1000, 777, 200, Aref, rref);
  LtpGainSystem(x.data() + 1000, 777, 200, A, r);
  EXPECT_TRUE(SameBits(r, rref, 5));
  for (int a = 0; a < 5; ++a) EXPECT_TRUE(SameBits(A + 5 * a, Aref + 5 * a, a + 1)) << a;
}

}  // namespace
