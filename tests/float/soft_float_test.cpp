#include "float/soft_float_mul.h"

#include <gtest/gtest.h>

#include <random>

#include "float/float_record.h"

namespace {

// A random normal pattern: exponent field in [lo, hi], mantissa either fully
// random or with few set bits (sparse mantissas make exact ties common).
uint32_t RandomNormal(std::mt19937& rng, int lo, int hi, bool sparse) {
  const uint32_t field = static_cast<uint32_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
  uint32_t m = rng() & 0x7FFFFFu;
  if (sparse) m &= rng() & rng() & rng();
  return (rng() & 0x80000000u) | (field << 23) | m;
}

TEST(SoftFloatMul, MatchesHardwareProductOnRandomOperands) {
  std::mt19937 rng(7);
  int ties = 0;
  for (int i = 0; i < 2000000; ++i) {
    const bool sparse = i & 1;
    const uint32_t a = RandomNormal(rng, 64, 190, sparse);
    const uint32_t b = RandomNormal(rng, 64, 190, sparse);
    const float p = FloatFromBits(a) * FloatFromBits(b);
    if (!IsNormalWord(FloatBits(p))) continue;
    const FloatRecord r = SoftFloatMul(RecordOf(a), RecordOf(b));
    ASSERT_EQ(WordOf(r), FloatBits(p)) << std::hex << a << " * " << b;
    const uint64_t full = static_cast<uint64_t>(RecordOf(a).mantissa) * RecordOf(b).mantissa;
    const unsigned drop = (full >> 47) ? 24 : 23;
    if ((full & ((uint64_t(1) << drop) - 1)) == uint64_t(1) << (drop - 1)) ++ties;
  }
  EXPECT_GT(ties, 1000);  // ties to even were actually exercised
}

TEST(SoftFloatMul, RoundsTiesToEvenAndCarriesIntoTheExponent) {
  struct Case {
    uint32_t ma, mb;          // 24-bit mantissas (with the hidden bit)
    uint32_t mantissa;        // expected
    int exponentOffset;       // expected exponent - (ea + eb)
  } cases[] = {
      // P = 2^46 + 2^45 + 2^23 + 2^22: dropped bits exactly one half, kept odd: up
      {0x800001u, 0xC00000u, 0xC00002u, 0},
      // dropped bits exactly one half, kept even: stays
      {0x800003u, 0xC00000u, 0xC00004u, 0},
      // all-ones times all-ones: long product, rounds up, no carry out
      {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFEu, 1},
      // long product, dropped bits just below one half: down
      {0xFFFFFFu, 0x800001u, 0x800000u, 1},
      // short product 2^47 - 2: kept all ones, rounds up and carries into the exponent
      {0x800001u, 0xFFFFFEu, 0x800000u, 1},
  };
  for (const auto& c : cases) {
    FloatRecord a, b;
    a.exponent = 3;
    a.mantissa = c.ma;
    b.exponent = -5;
    b.mantissa = c.mb;
    b.sign = 1;
    const FloatRecord r = SoftFloatMul(a, b);
    EXPECT_EQ(r.mantissa, c.mantissa) << std::hex << c.ma << " * " << c.mb;
    EXPECT_EQ(r.exponent, 3 - 5 + c.exponentOffset) << std::hex << c.ma << " * " << c.mb;
    EXPECT_EQ(r.sign, 1u);
  }
}

TEST(SoftFloatMul, ZeroAndExponentClamps) {
  FloatRecord zero;  // exponent -127, mantissa 0
  const FloatRecord one = RecordOf(0x3F800000u);
  const FloatRecord z = SoftFloatMul(zero, one);
  EXPECT_EQ(z.mantissa, 0u);
  EXPECT_EQ(z.exponent, kZeroExponent);
  // far outside the float range the exponent is clamped, not turned into a
  // denormal or an infinity
  FloatRecord tiny = one, huge = one;
  tiny.exponent = -120;
  huge.exponent = 120;
  EXPECT_EQ(SoftFloatMul(tiny, tiny).exponent, kZeroExponent);
  EXPECT_EQ(SoftFloatMul(huge, huge).exponent, kSpecialExponent);
  EXPECT_EQ(SoftFloatMul(huge, huge).mantissa, 0x800000u);
}

TEST(FloatRecord, EveryPatternClassSurvivesTakingApart) {
  const uint32_t words[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00800000u, 0x3F800000u,
                            0xBF7FFFFFu, 0x7F7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0x7F812345u,
                            0xFFFFFFFFu};
  for (uint32_t w : words) EXPECT_EQ(WordOf(RecordOf(w)), w) << std::hex << w;
  EXPECT_EQ(RecordOf(0x00000001u).exponent, kZeroExponent);
  EXPECT_EQ(RecordOf(0x7FC00001u).exponent, kSpecialExponent);
  EXPECT_EQ(RecordOf(0x3F800000u).mantissa, 0x800000u);
}

TEST(FloatRecord, IntegerPartsAsFractions) {
  // y = I / 2^23 exactly
  for (int32_t i : {1, -1, 3, 1000, -8388608, 8388607, 123457}) {
    const FloatRecord r = IntPartRecord(i);
    EXPECT_EQ(FloatFromBits(WordOf(r)), static_cast<float>(i) / 8388608.0f) << i;
  }
  EXPECT_EQ(IntPartRecord(0).mantissa, 0u);
}

}  // namespace
