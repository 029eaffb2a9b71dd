/*
 * Checks how ParseFloatOptions reads -f and its gain. The number n sets the ACF mode to n / 2 and
 * MLZ to n % 2, so 0 to 7 cover all pairs. Mode 3, from 6 or 7, also takes the next argument as a
 * gain, in hexadecimal or decimal.
 */
#include "cli/float_options.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Copying the bytes gives the exact bit pattern without breaking the aliasing rules.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

TEST(FloatOptions, WithoutOptionAcf1AndMlz) {
  FloatArguments o;
  ASSERT_TRUE(ParseFloatOptions({"orvane20", "a.wav"}, o));
  EXPECT_EQ(o.acfMode, 1);
  EXPECT_EQ(o.mlz, 1);
  EXPECT_EQ(o.acfGain, 0.0f);
}

TEST(FloatOptions, ModesFromTheNumber) {
  // Stops at 5 because 6 and 7 fail without a gain.
  for (int f = 0; f <= 5; ++f) {
    FloatArguments o;
    const std::string arg = "-f" + std::to_string(f);
    ASSERT_TRUE(ParseFloatOptions({"orvane20", arg, "a.wav"}, o)) << arg;
    EXPECT_EQ(o.acfMode, f / 2) << arg;
    EXPECT_EQ(o.mlz, f % 2) << arg;
  }
}

TEST(FloatOptions, GainForModeThree) {
  FloatArguments o;
  ASSERT_TRUE(ParseFloatOptions({"orvane20", "-f6", "0x801234", "a.wav", "b.als"}, o));
  EXPECT_EQ(o.acfMode, 3);
  EXPECT_EQ(o.mlz, 0);
  // A hexadecimal gain is a 24-bit mantissa with its top bit set. The low 23 bits go under the
  // exponent of 1.0: 0x801234 leaves 0x001234, and 0x3F800000 is added. The gain is thus at least
  // 1 and below 2.
  EXPECT_EQ(Bits(o.acfGain), 0x3F801234u);

  ASSERT_TRUE(ParseFloatOptions({"orvane20", "-f7", "0XFFFFFF", "a.wav", "b.als"}, o));
  EXPECT_EQ(o.mlz, 1);
  EXPECT_EQ(Bits(o.acfGain), 0x3FFFFFFFu);

  ASSERT_TRUE(ParseFloatOptions({"orvane20", "-f7", "1.5", "a.wav", "b.als"}, o));
  EXPECT_EQ(o.acfGain, 1.5f);
  ASSERT_TRUE(ParseFloatOptions({"orvane20", "-f6", "-0.25", "a.wav", "b.als"}, o));
  EXPECT_EQ(o.acfGain, -0.25f);
}

// Hexadecimal gains must lie in 0x800000 to 0xFFFFFF. Decimal ones must be finite and not zero;
// 1e99 is too large for a float.
TEST(FloatOptions, Failures) {
  const ArgList cases[] = {
      {"orvane20", "-f", "a.wav"},
      {"orvane20", "-fx", "a.wav"},
      {"orvane20", "-f8", "a.wav"},
      {"orvane20", "-f-1", "a.wav"},
      {"orvane20", "-f6"},                                  // no gain argument
      {"orvane20", "-f6", "0x7FFFFF", "a.wav", "b.als"},    // bit 23 clear
      {"orvane20", "-f6", "0x1800000", "a.wav", "b.als"},   // above 24 bits
      {"orvane20", "-f6", "0x", "a.wav", "b.als"},
      {"orvane20", "-f6", "0xg", "a.wav", "b.als"},
      {"orvane20", "-f6", "0x1234567890", "a.wav", "b.als"},
      {"orvane20", "-f7", "0", "a.wav", "b.als"},
      {"orvane20", "-f7", "0.0", "a.wav", "b.als"},
      {"orvane20", "-f7", "abc", "a.wav", "b.als"},
      {"orvane20", "-f7", "nan", "a.wav", "b.als"},
      {"orvane20", "-f7", "inf", "a.wav", "b.als"},
      {"orvane20", "-f7", "1e99", "a.wav", "b.als"},
  };
  for (const ArgList& args : cases) {
    FloatArguments o;
    std::string line;
    for (const std::string& s : args) line += s + " ";
    EXPECT_FALSE(ParseFloatOptions(args, o)) << line;
  }
}

}  // namespace
