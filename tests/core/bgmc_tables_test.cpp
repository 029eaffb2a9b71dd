/*
 * Checks the cumulative-frequency tables for what symbol coding relies on: a strict fall from
 * 16384 to 0, lengths that suit every reduction, and escapes inside the alphabet.
 */
#include "core/bgmc_tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BgmcTables, KnownBeginnings) {
  const uint16_t t0[] = {16384, 16066, 15748, 15431};
  const uint16_t t15[] = {16384, 16218, 16052, 15886};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(BgmcCumFreq[0][i], t0[i]) << i;
    EXPECT_EQ(BgmcCumFreq[15][i], t15[i]) << i;
  }
}

TEST(BgmcTables, StrictlyDecreasingFrom16384To0) {
  for (int sx = 0; sx < kBgmcFineSteps; ++sx) {
    const int entries = BgmcMaxTable[sx] + 2;
    // There are max + 1 symbols and so max + 2 interval boundaries: 129 entries mean symbols 0 to
    // 127.
    EXPECT_EQ(entries, sx < 3 ? 129 : sx < 11 ? 193 : 257) << sx;
    const uint16_t* cf = BgmcCumFreq[sx];
    EXPECT_EQ(cf[0], 16384) << sx;
    EXPECT_EQ(cf[entries - 1], 0) << sx;
    // Equal neighbours would leave a symbol with an empty interval.
    for (int i = 1; i < entries; ++i) ASSERT_LT(cf[i], cf[i - 1]) << "table " << sx << " entry " << i;
  }
}

TEST(BgmcTables, EveryReducedAlphabetFitsItsTable) {
  for (int sx = 0; sx < kBgmcFineSteps; ++sx)
    for (int d = 0; d <= kBgmcMaxDelta; ++d) {
      // With BgmcMaxTable 191 and d = 1, max is 95 and (95 + 1) << 1 is 192, the last index.
      const int max = BgmcMaxTable[sx] >> d;
      // the last symbol's interval ends exactly at the table's last entry
      EXPECT_EQ((max + 1) << d, BgmcMaxTable[sx] + 1) << sx << "," << d;
      // the escape is one of the max + 1 symbols
      EXPECT_GE(BgmcEscapeTable[sx][d], 0);
      EXPECT_LE(BgmcEscapeTable[sx][d], max) << sx << "," << d;
    }
}

TEST(BgmcTables, WarningIsOneLine) {
  const size_t n = std::strlen(kBgmcTablesWarning);
  ASSERT_GT(n, 1u);
  EXPECT_EQ(kBgmcTablesWarning[n - 1], '\n');
  // The first newline must also be the last character.
  EXPECT_EQ(std::strchr(kBgmcTablesWarning, '\n'), kBgmcTablesWarning + n - 1);
}

}  // namespace
