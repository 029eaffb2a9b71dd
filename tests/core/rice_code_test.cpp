#include "core/rice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/bit_string.h"

namespace {

// Bits of one code as a string of '0' and '1'.
std::string CodeBits(int32_t v, unsigned k, void (*put)(int32_t, unsigned, BitWriter&)) {
  std::vector<uint8_t> buf(64, 0xA5);  // garbage: the writer must not need a cleared buffer
  BitWriter w;
  InitBits(buf.data(), buf.size(), 1, w);
  put(v, k, w);
  return test_support::BitString(buf.data(), BitsWritten(w));
}

TEST(RiceCode, KnownBitPatterns) {
  struct Case {
    int32_t v;
    unsigned k;
    const char* bits;
  } cases[] = {
      {0, 0, "0"},     {-1, 0, "10"},    {1, 0, "110"},   {-2, 0, "1110"},
      {0, 1, "01"},    {-1, 1, "00"},    {1, 1, "101"},   {-2, 1, "100"},
      {5, 3, "10101"}, {-6, 3, "10001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CodeBits(c.v, c.k, RicePut), c.bits) << c.v << " k=" << c.k;
    EXPECT_EQ(CodeBits(c.v, c.k, RicePutRef), c.bits) << c.v << " k=" << c.k;
    EXPECT_EQ(RiceCodeBits(c.v, c.k), std::string(c.bits).size());
  }
}

// Random values of mixed size for parameter k: mostly near 2^k, some tiny,
// some with prefixes far beyond one 32-bit field, a few extremes.
std::vector<int32_t> RandomValues(unsigned k, int count, std::mt19937& rng) {
  std::vector<int32_t> v(count);
  for (auto& x : v) {
    const unsigned pick = rng() % 16;
    int64_t mag;
    if (pick == 0) {
      mag = int64_t{1} << (k + 7 > 31 ? 31 : k + 7);  // prefix of ~128..256 ones
    } else if (pick == 1) {
      mag = rng() % 4;
    } else {
      mag = int64_t{1} << (k + 2 > 31 ? 31 : k + 2);
    }
    int64_t val = static_cast<int64_t>(rng() % static_cast<uint64_t>(mag + 1));
    if (rng() & 1) val = -val - 1;
    if (val > INT32_MAX) val = INT32_MAX;
    x = static_cast<int32_t>(val);
  }
  // the extremes where their prefix stays short, else prefixes of ~4096 ones
  if (count > 0) v[0] = k >= 20 ? INT32_MIN : -(int32_t{1} << (k + 11));
  if (count > 1) v[1] = k >= 20 ? INT32_MAX : (int32_t{1} << (k + 11)) - 1;
  return v;
}

TEST(RiceCode, FastCodersMatchReferenceForEveryParameter) {
  std::mt19937 rng(12345);
  for (unsigned k = 0; k <= 31; ++k) {
    const int count = 2000;
    const std::vector<int32_t> v = RandomValues(k, count, rng);
    uint64_t expectBits = 0;
    for (int32_t x : v) expectBits += RiceCodeBits(x, k);
    const size_t size = expectBits / 8 + 64;

    std::vector<uint8_t> ref(size, 0x5A), fast(size, 0xC3), single(size, 0);
    BitWriter wr, wf, ws;
    InitBits(ref.data(), size, 1, wr);
    InitBits(fast.data(), size, 1, wf);
    InitBits(single.data(), size, 1, ws);
    for (int32_t x : v) RicePutRef(x, k, wr);
    for (int32_t x : v) RicePut(x, k, ws);
    EXPECT_EQ(RicePutBlock(v.data(), k, count, wf), expectBits) << "k=" << k;
    ASSERT_FALSE(wr.overflow || wf.overflow || ws.overflow);
    const size_t bytes = FinishBits(wr);
    ASSERT_EQ(FinishBits(wf), bytes);
    ASSERT_EQ(FinishBits(ws), bytes);
    ASSERT_EQ(std::vector<uint8_t>(ref.begin(), ref.begin() + bytes),
              std::vector<uint8_t>(fast.begin(), fast.begin() + bytes)) << "k=" << k;
    ASSERT_EQ(std::vector<uint8_t>(ref.begin(), ref.begin() + bytes),
              std::vector<uint8_t>(single.begin(), single.begin() + bytes)) << "k=" << k;

    std::vector<int32_t> outBlock(count), outRef(count), outOne(count);
    BitReader rb, rr, ro;
    InitBits(ref.data(), bytes, rb);
    InitBits(ref.data(), bytes, rr);
    InitBits(ref.data(), bytes, ro);
    EXPECT_EQ(RiceGetBlock(outBlock.data(), k, count, rb), expectBits);
    for (auto& x : outRef) x = RiceGetRef(k, rr);
    for (auto& x : outOne) x = RiceGet(k, ro);
    EXPECT_EQ(outBlock, v) << "k=" << k;
    EXPECT_EQ(outRef, v) << "k=" << k;
    EXPECT_EQ(outOne, v) << "k=" << k;
    EXPECT_FALSE(rb.overrun || rr.overrun || ro.overrun);
  }
}

TEST(RiceCode, BlockCodersAtBufferEdges) {
  // Exactly sized buffers (the data plus the writer's four spare bytes, the
  // reader's buffer ending with the data) take the careful paths near the end.
  std::mt19937 rng(77);
  for (unsigned k : {0u, 3u, 12u, 31u}) {
    for (int count : {1, 7, 40, 300}) {
      const std::vector<int32_t> v = RandomValues(k, count, rng);
      uint64_t bits = 0;
      for (int32_t x : v) bits += RiceCodeBits(x, k);
      const size_t bytes = (bits + 7) / 8;
      std::vector<uint8_t> ref(bytes + 64), exact(bytes + 4);
      BitWriter wr, we;
      InitBits(ref.data(), ref.size(), 1, wr);
      InitBits(exact.data(), exact.size(), 1, we);
      for (int32_t x : v) RicePutRef(x, k, wr);
      EXPECT_EQ(RicePutBlock(v.data(), k, count, we), bits);
      ASSERT_FALSE(we.overflow) << k << " " << count;
      ASSERT_EQ(FinishBits(we), bytes);
      ASSERT_EQ(std::vector<uint8_t>(ref.begin(), ref.begin() + bytes),
                std::vector<uint8_t>(exact.begin(), exact.begin() + bytes)) << k << " " << count;

      std::vector<int32_t> back(count);
      BitReader r;
      InitBits(exact.data(), bytes, r);
      EXPECT_EQ(RiceGetBlock(back.data(), k, count, r), bits);
      EXPECT_EQ(back, v);
      EXPECT_FALSE(r.overrun);

      // too small: the writer stops and says so, without touching past its end
      std::vector<uint8_t> small(bytes / 2 + 1);
      BitWriter ws;
      InitBits(small.data(), small.size(), 1, ws);
      RicePutBlock(v.data(), k, count, ws);
      EXPECT_TRUE(ws.overflow) << k << " " << count;
    }
  }
}

TEST(RiceCode, ExtremeValuesWithSmallParameters) {
  // The extremes with k = 5 have prefixes of 2^27 - 1 ones (16 MiB), far
  // beyond any look-ahead; k = 0 (2^32 ones) would be too big for a test.
  for (int32_t v : {INT32_MIN, INT32_MAX}) {
    const unsigned k = 5;
    const uint64_t bits = RiceCodeBits(v, k);
    ASSERT_EQ(bits, (uint64_t{1} << 27) + 5);
    std::vector<uint8_t> buf(bits / 8 + 16);
    BitWriter w;
    InitBits(buf.data(), buf.size(), 1, w);
    RicePut(v, k, w);
    ASSERT_FALSE(w.overflow);
    EXPECT_EQ(BitsWritten(w), bits);
    BitReader r;
    InitBits(buf.data(), FinishBits(w), r);
    EXPECT_EQ(RiceGet(k, r), v);
    EXPECT_EQ(BitsRead(r), bits);
  }
}

TEST(RiceCode, DamagedInputTerminatesAtBufferEnd) {
  // A buffer of all ones: the prefix runs into the zeros past the end.
  std::vector<uint8_t> ones(1000, 0xFF);
  for (unsigned k : {0u, 1u, 7u, 31u}) {
    BitReader r;
    InitBits(ones.data(), ones.size(), r);
    (void)RiceGet(k, r);
    EXPECT_TRUE(r.overrun) << k;
    std::vector<int32_t> out(50);
    InitBits(ones.data(), ones.size(), r);
    RiceGetBlock(out.data(), k, 50, r);  // must return, values meaningless
    EXPECT_EQ(BitsRead(r), ones.size() * 8);
    InitBits(ones.data(), ones.size(), r);
    (void)RiceGetRef(k, r);
    EXPECT_TRUE(r.overrun) << k;
  }
}

TEST(RiceCode, WriterStopsAtBufferEnd) {
  std::vector<uint8_t> buf(16);
  BitWriter w;
  InitBits(buf.data(), buf.size(), 1, w);
  RicePut(1 << 20, 0, w);  // two million prefix bits into 16 bytes
  EXPECT_TRUE(w.overflow);
  BitWriter wr;
  InitBits(buf.data(), buf.size(), 1, wr);
  RicePutRef(1 << 20, 0, wr);
  EXPECT_TRUE(wr.overflow);
}

}  // namespace
