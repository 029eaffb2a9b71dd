/*
 * Checks the LTP parameters in three steps: the window of lags open to the search, the
 * quantisation of the gains, and the bit syntax that carries both. The first two compare against
 * tables worked out by hand. The syntax tests write with a BitWriter, read the same buffer with a
 * BitReader and also compare the bit counts, so that writer and reader must agree on the length as
 * well as on the values. Damaged codes have to be refused with the switch left off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/rice.h"
#include "support/bit_string.h"
#include "tools/ltp_gain_table.h"
#include "tools/ltp_search.h"
#include "tools/ltp_state.h"
#include "tools/ltp_syntax.h"
#include "tools/rice_unsigned.h"

namespace {

// The start is max(order, 3) + 1, so orders 0, 2 and 3 all give 4. The candidates are n - start -
// 3, held between 0 and the lag range: 269 - 11 - 3 = 255, 270 gives the full 256, and 11 - 11 - 3
// = -3 becomes 0. For order 1023 the limit is another one: 2048 - 3 - 1024 = 1021.
TEST(LtpLagWindow, RangeEdgesByRateOrderAndBlockLength) {
  struct Case {
    int64_t rate;
    int order, n;
    int start, candidates;
    unsigned bits;
  } cases[] = {
      {44100, 10, 270, 11, 256, 8},  // lags 11 .. 266
      {44100, 10, 269, 11, 255, 8},  // one sample less: one lag less
      {44100, 10, 256, 11, 242, 8},  // 256 - 11 - 3
      {95999, 10, 4096, 11, 256, 8},
      {96000, 10, 4096, 11, 512, 9},
      {191999, 10, 4096, 11, 512, 9},
      {192000, 10, 4096, 11, 1024, 10},
      {192000, 1023, 8192, 1024, 1021, 10},  // the window ends 3 short of 2048
      {44100, 2, 1024, 4, 256, 8},
      {44100, 3, 1024, 4, 256, 8},
      {44100, 4, 1024, 5, 256, 8},
      {44100, 0, 1024, 4, 256, 8},
      {44100, 10, 11, 11, 0, 8},  // n <= start offset: no candidate
      {44100, 10, 14, 11, 0, 8},  // the window leaves none
      {44100, 10, 15, 11, 1, 8},
  };
  for (const auto& c : cases) {
    const std::string name =
        std::to_string(c.rate) + " P=" + std::to_string(c.order) + " n=" + std::to_string(c.n);
    EXPECT_EQ(LtpStartOffset(c.order), c.start) << name;
    EXPECT_EQ(LtpCandidateCount(c.n, c.order, c.rate), c.candidates) << name;
    EXPECT_EQ(LtpLagBits(c.rate), c.bits) << name;
    EXPECT_EQ(LtpLagRange(c.rate), 1 << c.bits) << name;
  }
}

// Outer gains take 16 g, add a half away from zero, truncate and clamp to -8 .. 8: 0.1 gives 1.6 +
// 0.5 = 2.1, so 2. The middle gain is an index into LtpGainTable, whose values count 128ths (64 is
// 0.5); an index is reached when 256 g + 0.5 exceeds the sum of its value and the one below. NaN
// must end at 0 in both, as converting it to an integer is undefined.
TEST(LtpGains, QuantisationExamples) {
  struct Case {
    double g;
    int outer, middle;
  } cases[] = {
      {0.5, 8, 8},      // middle: 256 g + 0.5 = 128.5 > 56 + 64: index 8, value 64
      {0.53125, 8, 9},  // outer: 16 g = 8.5 rounds to 9, clamped to 8
      {-0.59, -8, 0},   // outer: -9.44 rounds to -9, clamped
      {0.03, 0, 1},     // outer: 0.48 gives 0; middle 8.18 > 0 + 8
      {-0.03, 0, 0},    // outer: -0.98 gives 0
      {0.1, 2, 2},      // outer: 2.1 gives 2; middle 26.1 > 8 + 16
      {-0.1, -2, 0},    // outer: -2.1 gives -2
      {1.0, 8, 15},     // middle 256.5 > 96 + 100
      {0.25, 4, 4},     // middle 64.5 > 24 + 32, not > 32 + 40
      {NAN, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LtpQuantiseOuterGain(c.g), c.outer) << c.g;
    EXPECT_EQ(LtpQuantiseMiddleGain(c.g), c.middle) << c.g;
  }
  EXPECT_EQ(LtpGainTable[8], 64);
}

// A code is v >> k ones, a zero, then the low k bits: 5 with k = 2 is one 1, the 0 and 01.
TEST(LtpSyntax, UnsignedRiceCodes) {
  struct Case {
    uint32_t v;
    unsigned k;
    const char* bits;
  } cases[] = {{0, 0, "0"}, {3, 0, "1110"}, {5, 2, "1001"}, {15, 2, "111011"}, {2, 2, "010"}};
  for (const auto& c : cases) {
    // Filled with ones, so a zero bit that does not get stored shows up in the string.
    std::vector<uint8_t> buf(16, 0xFF);
    BitWriter w;
    InitBits(buf.data(), buf.size(), 1, w);
    PutRiceUnsigned(c.v, c.k, w);
    const uint64_t n = BitsWritten(w);
    EXPECT_EQ(test_support::BitString(buf.data(), n), c.bits) << c.v << " k=" << c.k;
    BitReader r;
    InitBits(buf.data(), buf.size(), r);
    EXPECT_EQ(GetRiceUnsigned(c.k, r), c.v);
    EXPECT_EQ(BitsRead(r), n);
  }
}

TEST(LtpSyntax, ParamsRoundTripAtEveryRate) {
  std::mt19937 rng(3);
  for (int64_t rate : {8000, 44100, 96000, 192000}) {
    std::vector<LtpParams> in(200);
    for (auto& p : in) {
      p.ltpEnabled = rng() % 4 != 0;
      // A set that is switched off keeps its default lag and gains, and the comparison below
      // expects the reader to return just these.
      if (!p.ltpEnabled) continue;
      // The middle tap is a table index 0 .. 15, the outer ones are signed, -8 .. 8. The cast to
      // int comes before the subtraction because unsigned arithmetic would wrap.
      for (int j = 0; j < kLtpTaps; ++j)
        p.ltpGainCode[j] = static_cast<int16_t>(j == 2 ? rng() % 16 : int(rng() % 17) - 8);
      p.ltpLagCode = static_cast<int16_t>(rng() % LtpLagRange(rate));
    }
    in[1].ltpEnabled = 1;  // the extremes
    in[1].ltpLagCode = static_cast<int16_t>(LtpLagRange(rate) - 1);
    for (int j = 0; j < kLtpTaps; ++j) in[1].ltpGainCode[j] = j == 2 ? 15 : -8;
    std::vector<uint8_t> buf(4096);
    BitWriter w;
    InitBits(buf.data(), buf.size(), 1, w);
    // The sets follow each other without alignment, so one bit read too many or too few also
    // spoils the sets after it.
    for (const auto& p : in) WriteLtpParams(p, rate, w);
    const uint64_t written = BitsWritten(w);
    BitReader r;
    InitBits(buf.data(), buf.size(), r);
    for (size_t i = 0; i < in.size(); ++i) {
      LtpParams out;
      out.ltpLagCode = 99;  // the reader must clear what it does not read
      ASSERT_TRUE(ReadLtpParams(r, rate, out)) << rate << " #" << i;
      EXPECT_EQ(out.ltpEnabled, in[i].ltpEnabled);
      EXPECT_EQ(out.ltpLagCode, in[i].ltpLagCode) << rate << " #" << i;
      for (int j = 0; j < kLtpTaps; ++j) EXPECT_EQ(out.ltpGainCode[j], in[i].ltpGainCode[j]);
    }
    EXPECT_EQ(BitsRead(r), written);
  }
}

TEST(LtpSyntax, SwitchOffIsOneBitAndDamagedCodesAreRefused) {
  std::vector<uint8_t> buf(16);
  BitWriter w;
  InitBits(buf.data(), buf.size(), 1, w);
  WriteLtpParams(LtpParams{}, 44100, w);
  EXPECT_EQ(BitsWritten(w), 1u);

  // switch on, tap 0 = 0, tap 1 = 0, then a middle index of 16
  InitBits(buf.data(), buf.size(), 1, w);
  // Laid out as the reader expects it: the switch, five taps with Rice parameters 1, 2, 2, 2, 1,
  // and 8 lag bits for 44100. Apart from the middle index, which ends at 15, each field is valid,
  // so the refusal can only come from that index.
  PutBits(1, 1, w);
  RicePut(0, 1, w);
  RicePut(0, 2, w);
  PutRiceUnsigned(16, 2, w);
  RicePut(0, 2, w);
  RicePut(0, 1, w);
  PutBits(0, 8, w);
  BitReader r;
  InitBits(buf.data(), buf.size(), r);
  LtpParams p;
  EXPECT_FALSE(ReadLtpParams(r, 44100, p));
  // The switch bit was read as 1, yet a refused set must come back switched off.
  EXPECT_EQ(p.ltpEnabled, 0);

  // an outer gain of 9
  InitBits(buf.data(), buf.size(), 1, w);
  PutBits(1, 1, w);
  // One above the outer limit of 8, with the Rice parameter of tap 0.
  RicePut(9, 1, w);
  InitBits(buf.data(), buf.size(), r);
  EXPECT_FALSE(ReadLtpParams(r, 44100, p));
  EXPECT_EQ(p.ltpEnabled, 0);
}

}  // namespace
