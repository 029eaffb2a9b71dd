/*
 * Checks the coding of quantized coefficient indices (-64..63) as bits, for the three Rice-coded
 * tables 0..2 and the plain seven-bit form, table 3. Write encodes a list into a buffer and keeps
 * both the finished bytes and the exact bit count. The tests read those bytes back, compare
 * lengths with sums worked out from the tables, or decode random bytes.
 */
#include "core/coef_code_table.h"
#include "core/parcor_coding.h"
#include "core/rice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Coded {
  std::vector<uint8_t> bytes;
  uint64_t bits;
};

Coded Write(const std::vector<int32_t>& a, int table) {
  Coded c;
  // The nonzero fill means the padding bits that SevenBitForm expects to be zero must come from
  // the writer.
  c.bytes.assign(a.size() * 8 + 16, 0xEE);
  BitWriter w;
  InitBits(c.bytes.data(), c.bytes.size(), 1, w);
  WriteParcorIndices(a.data(), static_cast<int>(a.size()), table, w);
  // Taken before FinishBits, so this is the code length without padding to a whole byte.
  c.bits = BitsWritten(w);
  c.bytes.resize(FinishBits(w));
  return c;
}

TEST(ParcorCoding, RoundTripEveryOrderAndTable) {
  std::mt19937 rng(7);
  for (int table = 0; table <= 3; ++table) {
    // Every order up to 140 is tried, which crosses the changes of parameters after positions 20
    // and 127; then steps of 37 up to 991.
    for (int P = 1; P <= 1023; P += (P < 140 ? 1 : 37)) {
      std::vector<int32_t> a(P);
      for (auto& x : a) x = static_cast<int32_t>(rng() % 128) - 64;
      const Coded c = Write(a, table);
      // 99 is no valid index, so an entry the reader skips fails the comparison.
      std::vector<int32_t> back(P, 99);
      BitReader r;
      InitBits(c.bytes.data(), c.bytes.size(), r);
      ReadParcorIndices(back.data(), P, table, r);
      ASSERT_EQ(back, a) << "table " << table << " order " << P;
      EXPECT_EQ(BitsRead(r), c.bits);
    }
  }
}

TEST(ParcorCoding, OffsetsAndParametersByPosition) {
  // The first four pairs of each table.
  const int first4[3][4][2] = {{{-52, 4}, {-29, 5}, {-31, 4}, {19, 4}},
                               {{-58, 3}, {-42, 4}, {-46, 4}, {37, 5}},
                               {{-59, 3}, {-45, 5}, {-50, 4}, {38, 4}}};
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(CoefCodeTable[t][i].offset, first4[t][i][0]);
      EXPECT_EQ(CoefCodeTable[t][i].parameter, first4[t][i][1]);
    }

  // Each index equal to its offset codes as the shortest code of its
  // parameter (parameter + 1 bits), so the total length shows that every
  // position uses its own offset and parameter: table pairs for 1..20,
  // (parameter 2, offset 1 on even coefficients) for 21..127, (1, 0) from 128.
  const int P = 300;
  for (int t = 0; t < 3; ++t) {
    std::vector<int32_t> a(P);
    uint64_t expect = 0;
    for (int i = 1; i <= P; ++i) {
      if (i <= 20) {
        a[i - 1] = CoefCodeTable[t][i - 1].offset;
        expect += CoefCodeTable[t][i - 1].parameter + 1;
      } else if (i <= 127) {
        a[i - 1] = i % 2 == 0 ? 1 : 0;
        expect += 3;
      } else {
        a[i - 1] = 0;
        expect += 2;
      }
    }
    EXPECT_EQ(Write(a, t).bits, expect) << t;
  }

  // Coefficient 128 onwards: parameter 1, no offset.
  std::vector<int32_t> a(128, 0);
  // -5 with parameter 1 takes four ones, a zero and one more bit, 6 in all. The rule for 21..127
  // (parameter 2, offset 1) would code -6 in 5 bits, so the difference tells them apart.
  a[127] = -5;
  const uint64_t without = Write(std::vector<int32_t>(127, 0), 0).bits;
  EXPECT_EQ(Write(a, 0).bits - without, RiceCodeBits(-5, 1));
}

TEST(ParcorCoding, SevenBitForm) {
  const Coded c = Write({-64, 63, 0}, 3);
  EXPECT_EQ(c.bits, 21u);
  // 0000000 1111111 1000000
  EXPECT_EQ(c.bytes, (std::vector<uint8_t>{0x01, 0xFE, 0x00}));
}

TEST(ParcorCoding, DamagedInputStaysInIndexRange) {
  std::vector<uint8_t> junk(4000);
  std::mt19937 rng(3);
  for (auto& b : junk) b = static_cast<uint8_t>(rng());
  // Table 3 is left out because seven bits cannot express a value outside -64..63, while a long
  // Rice prefix can.
  for (int table = 0; table < 3; ++table) {
    std::vector<int32_t> a(1023);
    BitReader r;
    InitBits(junk.data(), junk.size(), r);
    ReadParcorIndices(a.data(), 1023, table, r);
    for (int32_t x : a) ASSERT_TRUE(x >= -64 && x <= 63) << x;
  }
}

}  // namespace
