/*
 * Pins down how command-line arguments are read: a decimal reader that stops at the first
 * character it cannot use, a search for whole-argument flags, and a prefix search that turns the
 * rest of the first matching argument into a number.
 */
#include "cli/option_lookup.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(OptionLookup, ReadDecimalLikeAtoi) {
  const struct {
    const char* text;
    int value;
    int consumed;
  } cases[] = {
      {"20", 20, 2},       {"", 0, 0},          {"x5", 0, 0},           {"  -7z", -7, 4},
      {"+3", 3, 2},        {"-", 0, 0},          {"12abc", 12, 2},       {"\t 9", 9, 3},
      {"99999999999", INT_MAX, 11},              {"-99999999999", INT_MIN, 12},
      {"2147483647", INT_MAX, 10},               {"-2147483648", INT_MIN, 11},
  };
  // "  -7z" gives -7 and uses up 4 characters: two blanks, the sign and the digit. A lone "-" uses
  // up none. Values beyond int are clamped, yet their digits are still consumed.
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_EQ(ReadDecimal(c.text, &end), c.value) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
}

TEST(OptionLookup, FlagsMatchWholeArgumentsAnywhere) {
  const ArgList args = {"orvane20", "-v", "-abc", "-x", "a.wav"};
  EXPECT_EQ(HasOption(args, "-v"), 1);
  EXPECT_EQ(HasOption(args, "-x"), 1);
  EXPECT_EQ(HasOption(args, "-a"), 0);     // a prefix is not the flag
  EXPECT_EQ(HasOption(args, "a.wav"), 1);  // file names are scanned too
  EXPECT_EQ(HasOption(args, "-V"), 0);     // case-sensitive
  EXPECT_EQ(HasOption({"-v"}, "-v"), 0);   // the program name is not an argument
}

TEST(OptionLookup, ValuesByPrefixFirstMatchWins) {
  const ArgList args = {"orvane20", "-o20", "-o30", "-n", "-r-1", "-g 4", "-Mx", "in.wav"};
  EXPECT_EQ(OptionValue(args, "-o", -1), 20);
  EXPECT_EQ(OptionValue(args, "-n", 7), 0);  // bare prefix gives 0
  EXPECT_EQ(OptionValue(args, "-r", 0), -1);
  EXPECT_EQ(OptionValue(args, "-g", 0), 4);
  EXPECT_EQ(OptionValue(args, "-M", 5), 0);
  EXPECT_EQ(OptionValue(args, "-t", -9), -9);  // absent: the default
  // "in" matches "in.wav", whose rest has no digits, so the result is 0 and not the default 3.
  EXPECT_EQ(OptionValue(args, "in", 3), 0);
}

}  // namespace
