#include "core/bgmc.h"
#include "core/bgmc_tables.h"
#include "core/residual_params.h"
#include "core/rice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Block {
  std::vector<int32_t> e;
  int first = 0;
  int S = 1;
  int32_t s[8] = {};
  int32_t sx[8] = {};
};

// Sub-block of position i (the last one takes any remainder).
int SubBlockOf(int i, int n, int S) {
  const int L = n / S;
  return L && i / L < S ? i / L : S - 1;
}

// Generous size bound of a coded block in bytes: at most 16 bits per symbol,
// plus the value's Rice code as a bound of its low bits or tail.
size_t BufferBytes(const Block& b) {
  const int n = static_cast<int>(b.e.size());
  uint64_t bits = 64;
  for (int i = 0; i < n; ++i)
    bits += 16 + RiceCodeBits(b.e[i], static_cast<unsigned>(b.s[SubBlockOf(i, n, b.S)]));
  return bits / 8 + 64;
}

struct Encoded {
  std::vector<uint8_t> bytes;
  uint64_t bits = 0;
};

using EncodeFn = uint64_t (*)(const int32_t*, int, const int32_t*, const int32_t*, int, int, BitWriter&);
using DecodeFn = uint64_t (*)(int32_t*, int, const int32_t*, const int32_t*, int, int, BitReader&);

// Codes the block followed by a 16-bit marker.
Encoded Encode(const Block& b, EncodeFn encode = BgmcEncodeBlock) {
  Encoded out;
  out.bytes.assign(BufferBytes(b), 0x3C);
  BitWriter w;
  InitBits(out.bytes.data(), out.bytes.size(), 1, w);
  const int n = static_cast<int>(b.e.size());
  out.bits = encode(b.e.data(), b.first, b.s, b.sx, n, b.S, w);
  PutBits(0xBEEF, 16, w);
  EXPECT_FALSE(w.overflow);
  out.bytes.resize(FinishBits(w));
  return out;
}

// Decodes and checks values, bit count and the marker after the block; the
// reader's buffer ends right after the data.
void ExpectDecodes(const Block& b, const Encoded& enc, DecodeFn decode, const char* what) {
  const int n = static_cast<int>(b.e.size());
  std::vector<int32_t> back(n, 0);
  for (int i = 0; i < b.first && i < n; ++i) back[i] = b.e[i];  // coded elsewhere
  BitReader r;
  InitBits(enc.bytes.data(), enc.bytes.size(), r);
  ASSERT_EQ(decode(back.data(), b.first, b.s, b.sx, n, b.S, r), enc.bits) << what;
  ASSERT_EQ(GetBits(16, r), 0xBEEFu) << what;
  ASSERT_FALSE(r.overrun) << what;
  ASSERT_EQ(back, b.e) << what;
}

// Round trip through the fast coders, which must also agree bit for bit with
// the plain ones (the marker gives the plain decoder its 16 bits of look-ahead).
void ExpectRoundTrip(const Block& b, const char* what) {
  const Encoded enc = Encode(b);
  const Encoded ref = Encode(b, BgmcEncodeBlockRef);
  ASSERT_EQ(enc.bits, ref.bits) << what;
  ASSERT_EQ(enc.bytes, ref.bytes) << what;
  ExpectDecodes(b, enc, BgmcDecodeBlock, what);
  ExpectDecodes(b, enc, BgmcDecodeBlockRef, what);
}

TEST(BgmcCoder, BlockLengthShift) {
  struct Case {
    int n, B;
  } cases[] = {{1, 0}, {8, 0}, {9, 0}, {32, 1}, {64, 1}, {512, 3}, {4096, 4}, {4097, 5}, {65536, 5}};
  for (const auto& c : cases) EXPECT_EQ(BgmcB(c.n), c.B) << c.n;
}

TEST(BgmcCoder, DerivedSubBlockParameters) {
  // s = 0: no plain bits, full reduction, three in-range symbols and the escape
  BgmcSubBlock p = BgmcDerive(0, 0, 4);
  EXPECT_EQ(p.k, 0u);
  EXPECT_EQ(p.delta, 5u);
  EXPECT_EQ(p.max, 3);
  EXPECT_EQ(p.esc, 3);
  EXPECT_EQ(p.half, 2);
  // s below B: k = 0, delta = 5 - s
  p = BgmcDerive(2, 7, 4);
  EXPECT_EQ(p.k, 0u);
  EXPECT_EQ(p.delta, 3u);
  EXPECT_EQ(p.max, 191 >> 3);
  EXPECT_EQ(p.esc, 20);
  // s at or above B: k = s - B, delta = 5 - B
  p = BgmcDerive(12, 15, 5);
  EXPECT_EQ(p.k, 7u);
  EXPECT_EQ(p.delta, 0u);
  EXPECT_EQ(p.max, 255);
  EXPECT_EQ(p.esc, 131);
  EXPECT_EQ(p.half, 128);
  // out-of-range parameters (damaged streams) are clamped
  p = BgmcDerive(-3, 99, 9);
  EXPECT_EQ(p.s, 0u);
  EXPECT_EQ(p.sx, 15u);
  p = BgmcDerive(400, -1, 0);
  EXPECT_EQ(p.s, 31u);
  EXPECT_EQ(p.k, 31u);
}

TEST(BgmcCoder, SmallAlphabetRoundTrip) {
  // s = 0 with delta 5: values -2..1 are in range, the rest escape
  Block b;
  b.e = {0, -1, 1, -2, 2, -3, 5, -40, 0, 0, 1000, -1000, 1, 0};
  ExpectRoundTrip(b, "s = 0");
}

TEST(BgmcCoder, PartEqualToHalfEscapesWithLowBitsAsTail) {
  for (int32_t low : {0, 5, 127}) {
    Block b;
    b.e.assign(64, 3);  // B = 1
    b.s[0] = 8;         // k = 7, delta = 4
    b.sx[0] = 4;
    const BgmcSubBlock p = BgmcDerive(8, 4, BgmcB(64));
    ASSERT_EQ(p.k, 7u);
    ASSERT_EQ(p.half, 6);
    b.e.back() = (p.half << p.k) + low;  // most significant part exactly half
    const Encoded enc = Encode(b);
    ExpectRoundTrip(b, "half");
    // the block ends with that value's tail: Rice code of the low bits at s
    const uint64_t tailBits = RiceCodeBits(low, 8);
    BitReader r;
    InitBits(enc.bytes.data(), enc.bytes.size(), r);
    SkipBits(enc.bits - tailBits, r);
    EXPECT_EQ(RiceGet(8, r), low);
    // and the negative side: -half is the first escaping part
    b.e.back() = -(p.half << p.k) + low;
    ExpectRoundTrip(b, "-half");
  }
}

TEST(BgmcCoder, DecoderEndsWhereTerminationEnded) {
  // With k = 0 and no escapes the second pass is empty, so the block ends with
  // the termination bits and the marker must follow immediately.
  std::mt19937 rng(5);
  for (int n : {1, 2, 3, 17, 256}) {
    Block b;
    b.e.resize(n);
    for (auto& x : b.e) x = static_cast<int32_t>(rng() % 5) - 2;
    b.s[0] = 1;
    b.sx[0] = static_cast<int32_t>(rng() % 16);
    ExpectRoundTrip(b, "no second pass");
  }
}

// A block whose symbols keep the coder's interval straddling the middle, so
// that many pending bits pile up before a bit is emitted: each value is the
// one whose symbol, from the coder's state as the plain loop tracks it, gives
// no emitted bit and the most straddle steps.
TEST(BgmcCoder, LongRunsOfPendingBitsRoundTrip) {
  const int n = 4096;  // B = 4: s = 4 gives k = 0 and delta = 1
  const BgmcSubBlock p = BgmcDerive(4, 15, BgmcB(n));
  ASSERT_EQ(p.k, 0u);
  const uint16_t* cf = BgmcCumFreq[15];
  uint32_t low = 0, high = 0x3FFFF;
  int64_t pending = 0, longest = 0;
  Block b;
  b.s[0] = 4;
  b.sx[0] = 15;
  for (int i = 0; i < n; ++i) {
    int best = 0, bestSteps = -1;
    for (int sym = 0; sym <= p.max; ++sym) {
      if (sym == p.esc) continue;
      const uint64_t range = uint64_t{high} - low + 1;
      const uint32_t h = low + static_cast<uint32_t>((range * cf[sym << p.delta]) >> 14) - 1;
      const uint32_t l = low + static_cast<uint32_t>((range * cf[(sym + 1) << p.delta]) >> 14);
      if (h < 0x20000 || l >= 0x20000) continue;  // would emit a bit
      int steps = 0;
      for (uint32_t a = l, c = h; a >= 0x10000 && c < 0x30000; a = 2 * (a - 0x10000), c = 2 * (c - 0x10000) + 1)
        ++steps;
      if (steps > bestSteps) best = sym, bestSteps = steps;
    }
    // the plain coder's step for the chosen symbol
    const uint64_t range = uint64_t{high} - low + 1;
    high = low + static_cast<uint32_t>((range * cf[best << p.delta]) >> 14) - 1;
    low = low + static_cast<uint32_t>((range * cf[(best + 1) << p.delta]) >> 14);
    for (;;) {
      if (high < 0x20000) {
        pending = 0;
      } else if (low >= 0x20000) {
        low -= 0x20000, high -= 0x20000, pending = 0;
      } else if (low >= 0x10000 && high < 0x30000) {
        low -= 0x10000, high -= 0x10000, longest = std::max(longest, ++pending);
      } else {
        break;
      }
      low = 2 * low, high = 2 * high + 1;
    }
    const int u = best > p.esc ? best - 1 : best;
    b.e.push_back(u & 1 ? -(u + 1) / 2 : u / 2);
  }
  ASSERT_GT(longest, 40);  // far beyond what the coder gathers in one piece
  ExpectRoundTrip(b, "pending");
}

// Residual-like values of scale 2^scale with occasional outliers.
int32_t RandomValue(int scale, std::mt19937& rng) {
  std::exponential_distribution<double> expo(1.0);
  const unsigned pick = rng() % 64;
  double mag = expo(rng) * std::ldexp(1.0, scale);
  if (pick == 0) mag *= 300;                     // escapes
  if (pick == 1) return rng() & 1 ? INT32_MIN : INT32_MAX;
  if (mag > 2147483647.0) mag = 2147483647.0;
  const int32_t v = static_cast<int32_t>(mag);
  return rng() & 1 ? v : -v - 1;
}

TEST(BgmcCoder, RandomBlocksRoundTrip) {
  std::mt19937 rng(2024);
  const int lengths[] = {1, 2, 3, 5, 8, 16, 31, 64, 100, 256, 512, 1000, 1024, 2048, 4096, 4100, 8192};
  for (int iter = 0; iter < 600; ++iter) {
    Block b;
    const int n = lengths[rng() % (sizeof lengths / sizeof lengths[0])];
    b.e.resize(n);
    b.first = static_cast<int>(rng() % 4);
    b.S = 1 << (rng() % 4);  // may not divide n: the last sub-block takes the rest
    for (int j = 0; j < b.S; ++j) {
      b.s[j] = static_cast<int32_t>(rng() % 32);
      b.sx[j] = static_cast<int32_t>(rng() % 16);
    }
    for (int i = 0; i < n; ++i) {
      const int j = SubBlockOf(i, n, b.S);
      int scale = b.s[j] + static_cast<int>(rng() % 5) - 3;  // mostly near the parameter
      if (scale < 0) scale = 0;
      int32_t x = RandomValue(scale > 30 ? 30 : scale, rng);
      // keep Rice tails bounded where a parameter is far too small
      const int64_t limit = int64_t{1} << (b.s[j] + 12 > 31 ? 31 : b.s[j] + 12);
      if (x >= limit) x = static_cast<int32_t>(limit - 1);
      if (x < -limit) x = static_cast<int32_t>(-limit);
      b.e[i] = x;
    }
    if (iter % 3 == 0) {  // the encoder's own choice for this residual
      ResidualParams p;
      ChooseBgmcParams(b.e.data(), n, std::min(b.first, n), 24, 24, p);  // as the block writer calls it
      b.S = p.subBlocks;
      std::copy(p.s, p.s + 8, b.s);
      std::copy(p.sx, p.sx + 8, b.sx);
    }
    ExpectRoundTrip(b, "random");
    if (HasFatalFailure()) {
      ADD_FAILURE() << "iteration " << iter << " n " << n << " S " << b.S << " first " << b.first;
      return;
    }
  }
}

TEST(BgmcCoder, DamagedInputIsSafe) {
  std::mt19937 rng(99);
  std::vector<uint8_t> junk(20000);
  for (int iter = 0; iter < 200; ++iter) {
    const int fill = iter % 4;
    for (auto& x : junk) x = fill == 0 ? 0 : fill == 1 ? 0xFF : static_cast<uint8_t>(rng());
    const int n = 1 + static_cast<int>(rng() % 4096);
    int32_t s[8], sx[8];
    for (int j = 0; j < 8; ++j) {
      s[j] = static_cast<int32_t>(rng() % 40) - 4;  // also out of range
      sx[j] = static_cast<int32_t>(rng() % 20) - 2;
    }
    std::vector<int32_t> e(n), eRef(n);
    BitReader r, rRef;
    const size_t size = 1 + rng() % junk.size();
    const int first = static_cast<int>(rng() % 4), S = 1 << (rng() % 4);
    InitBits(junk.data(), size, r);
    InitBits(junk.data(), size, rRef);
    BgmcDecodeBlock(e.data(), first, s, sx, n, S, r);
    BgmcDecodeBlockRef(eRef.data(), first, s, sx, n, S, rRef);
    EXPECT_LE(BitsRead(r), size * 8);
    if (!r.overrun && !rRef.overrun) {  // both stayed inside the data: same reading
      EXPECT_EQ(e, eRef);
      EXPECT_EQ(BitsRead(r), BitsRead(rRef));
    }
  }
}

}  // namespace
