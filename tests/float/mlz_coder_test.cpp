#include "float/mlz_coder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// A growable bit sink for codes.
struct Bits {
  std::vector<uint8_t> buf;
  BitWriter w;
  explicit Bits(size_t bytes = 1 << 20) : buf(bytes + 8, 0) { InitBits(buf.data(), buf.size(), 1, w); }
  uint64_t Count() const { return BitsWritten(w); }
  // Appends a code as the coder stores it: bit 0 first.
  void Code(uint32_t code, int width) {
    for (int i = 0; i < width; ++i) PutBits((code >> i) & 1u, 1, w);
  }
  BitReader Reader() const {
    BitReader r;
    InitBits(buf.data(), static_cast<size_t>((Count() + 7) / 8), r);
    return r;
  }
};

// Reads a code the way the coder writes it.
uint32_t ReadCode(BitReader& r, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) v |= GetBits(1, r) << i;
  return v;
}

std::vector<uint8_t> Full(size_t n) { return std::vector<uint8_t>(n, 8); }

// Bytes whose consecutive pairs are all different: every code covers one byte.
std::vector<uint8_t> DistinctPairs(size_t n) {
  std::vector<uint8_t> b{0};
  std::vector<bool> used(65536, false);
  while (b.size() < n) {
    const int prev = b.back();
    int next = (prev * 37 + 11) & 0xFF;
    while (used[static_cast<size_t>(prev * 256 + next)]) next = (next + 1) & 0xFF;
    used[static_cast<size_t>(prev * 256 + next)] = true;
    b.push_back(static_cast<uint8_t>(next));
  }
  return b;
}

TEST(MlzCoder, RepeatedByteCodesAsTheExampleAndNeverExtendsOntoTheLastByte) {
  MlzCoder enc;
  const std::vector<uint8_t> in(6, 0x41);
  Bits bits;
  EXPECT_EQ(enc.Encode(in.data(), Full(6).data(), 6, ~uint64_t(0), bits.w), 36u);
  BitReader r = bits.Reader();
  for (uint32_t code : {0x41u, 258u, 258u, 0x41u}) EXPECT_EQ(ReadCode(r, 9), code);

  MlzCoder dec;
  std::vector<uint8_t> out(6);
  BitReader r2 = bits.Reader();
  const auto res = dec.Decode(out.data(), 6, r2);
  EXPECT_EQ(res.bytes, 6);
  EXPECT_EQ(res.bits, 36u);
  EXPECT_EQ(out, in);
  EXPECT_TRUE(enc.SameState(dec));
}

TEST(MlzCoder, MaskedByteMatchesOnItsValidBitsAndDecodesWithTheDictionarysLowBits) {
  MlzCoder enc, dec;
  const std::vector<uint8_t> first{0x41, 0x42, 0x00, 0x00};
  Bits b1;
  enc.Encode(first.data(), Full(4).data(), 4, ~uint64_t(0), b1.w);
  std::vector<uint8_t> out(4);
  BitReader r1 = b1.Reader();
  ASSERT_EQ(dec.Decode(out.data(), 4, r1).bytes, 4);

  // 0x40 with 6 valid bits agrees with the dictionary's 0x42 on those bits
  const std::vector<uint8_t> second{0x41, 0x40, 0x77, 0x00};
  const std::vector<uint8_t> valid{8, 6, 8, 8};
  Bits b2;
  enc.Encode(second.data(), valid.data(), 4, ~uint64_t(0), b2.w);
  BitReader peek = b2.Reader();
  EXPECT_EQ(ReadCode(peek, 9), 258u);  // the string 0x41 0x42
  BitReader r2 = b2.Reader();
  ASSERT_EQ(dec.Decode(out.data(), 4, r2).bytes, 4);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x41, 0x42, 0x77, 0x00}));
  EXPECT_TRUE(enc.SameState(dec));
}

TEST(MlzCoder, WidensWithTheEscapeCodeOnceTheNineBitCodesAreUsedUp) {
  const std::vector<uint8_t> in = DistinctPairs(300);
  MlzCoder enc;
  Bits bits;
  // 252 strings are added after the first 252 codes; the 253rd code is
  // followed by 511 in 9 bits, and the rest have 10 bits.
  EXPECT_EQ(enc.Encode(in.data(), Full(in.size()).data(), 300, ~uint64_t(0), bits.w), 253u * 9 + 9 + 47u * 10);
  EXPECT_EQ(enc.Width(), 10);
  BitReader r = bits.Reader();
  for (int i = 0; i < 253; ++i) ASSERT_EQ(ReadCode(r, 9), in[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(ReadCode(r, 9), 511u);
  for (int i = 253; i < 300; ++i) ASSERT_EQ(ReadCode(r, 10), in[static_cast<size_t>(i)]) << i;

  MlzCoder dec;
  std::vector<uint8_t> out(300);
  BitReader r2 = bits.Reader();
  EXPECT_EQ(dec.Decode(out.data(), 300, r2).bytes, 300);
  EXPECT_EQ(out, in);
  EXPECT_TRUE(enc.SameState(dec));
}

TEST(MlzCoder, RoundTripsMaskedDataAcrossCallsAndDictionaryResets) {
  std::mt19937 rng(3);
  MlzCoder enc, dec;
  int resets = 0, widest = 0, lastNext = enc.NextCode();
  for (int call = 0; call < 60; ++call) {
    const int n = 1 + static_cast<int>(rng() % 12000);
    std::vector<uint8_t> in(static_cast<size_t>(n)), valid(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // few distinct values so that strings grow, some bytes masked
      const int v = 1 + static_cast<int>(rng() % 8 < 6 ? 7 : rng() % 8);
      valid[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
      in[static_cast<size_t>(i)] = static_cast<uint8_t>((rng() % 5 * 51) & (0xFF00u >> v));
    }
    Bits bits(static_cast<size_t>(n) * 4);
    const uint64_t codeBits = enc.Encode(in.data(), valid.data(), n, ~uint64_t(0), bits.w);
    ASSERT_FALSE(bits.w.overflow);
    widest = std::max(widest, enc.Width());
    if (enc.NextCode() < lastNext) ++resets;
    lastNext = enc.NextCode();

    std::vector<uint8_t> out(static_cast<size_t>(n));
    BitReader r = bits.Reader();
    const auto res = dec.Decode(out.data(), n, r);
    ASSERT_EQ(res.bytes, n) << "call " << call;
    ASSERT_EQ(res.bits, codeBits) << "call " << call;
    for (int i = 0; i < n; ++i) {
      const uint8_t mask = static_cast<uint8_t>(0xFF00u >> valid[static_cast<size_t>(i)]);
      ASSERT_EQ(out[static_cast<size_t>(i)] & mask, in[static_cast<size_t>(i)]) << "call " << call << " byte " << i;
    }
    ASSERT_TRUE(enc.SameState(dec)) << "call " << call;
  }
  EXPECT_EQ(widest, 15);
  EXPECT_GE(resets, 1);
}

TEST(MlzCoder, DecoderResetsOn256And32767AndStopsOnCodesNoEncoderWrites) {
  // Widen to 15 bits with escape codes, then the all-ones code 32767 resets.
  Bits bits;
  for (int w = 9; w < 15; ++w) bits.Code((1u << w) - 1, w);
  bits.Code(32767, 15);
  bits.Code(0x41, 9);
  bits.Code(0x42, 9);
  for (int w = 9; w < 15; ++w) bits.Code((1u << w) - 1, w);
  bits.Code(256, 15);
  bits.Code(0x43, 9);
  MlzCoder dec;
  std::vector<uint8_t> out(3);
  BitReader r = bits.Reader();
  EXPECT_EQ(dec.Decode(out.data(), 3, r).bytes, 3);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x41, 0x42, 0x43}));
  EXPECT_EQ(dec.Width(), 9);
  EXPECT_EQ(dec.NextCode(), 258);  // no string across the reset

  struct Case {
    const char* name;
    std::vector<uint32_t> codes;  // 9 bits each
    int asked, produced;
  } cases[] = {
      {"code above the next free code", {0x41, 0x42, 300}, 5, 2},
      {"next free code without a previous string", {258}, 5, 0},
      {"string longer than the bytes asked for", {0x41, 0x41, 258}, 3, 2},
  };
  for (const auto& c : cases) {
    Bits b;
    for (uint32_t code : c.codes) b.Code(code, 9);
    MlzCoder d;
    std::vector<uint8_t> o(5);
    BitReader rr = b.Reader();
    EXPECT_EQ(d.Decode(o.data(), c.asked, rr).bytes, c.produced) << c.name;
  }
  // the data ending early
  Bits b;
  b.Code(0x41, 9);
  MlzCoder d;
  BitReader rr = b.Reader();
  EXPECT_EQ(d.Decode(out.data(), 3, rr).bytes, 1);
}

TEST(MlzCoder, FreezeKeepsTheDictionaryUntilAReset) {
  Bits bits;
  for (uint32_t code : {0x41u, 0x42u, 257u, 258u, 0x43u}) bits.Code(code, 9);
  MlzCoder dec;
  std::vector<uint8_t> out(5);
  BitReader r = bits.Reader();
  EXPECT_EQ(dec.Decode(out.data(), 5, r).bytes, 5);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x41, 0x42, 0x41, 0x42, 0x43}));
  EXPECT_TRUE(dec.Frozen());
  EXPECT_EQ(dec.NextCode(), 259);  // only "AB" was added, before the freeze

  // Frozen, the next free code is no string; a reset thaws the dictionary.
  Bits more;
  more.Code(259, 9);
  BitReader r2 = more.Reader();
  EXPECT_EQ(dec.Decode(out.data(), 2, r2).bytes, 0);
  Bits thaw;
  for (uint32_t code : {256u, 0x44u, 0x45u, 258u}) thaw.Code(code, 9);
  BitReader r3 = thaw.Reader();
  EXPECT_EQ(dec.Decode(out.data(), 4, r3).bytes, 4);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{0x44, 0x45, 0x44, 0x45}));
  EXPECT_FALSE(dec.Frozen());
}

// The dictionary after RestoreState codes on exactly as an untouched copy
// of it does.
void ExpectSameFromHere(MlzCoder& a, MlzCoder b, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& valid) {
  Bits x(1 << 17), y(1 << 17);
  const int n = static_cast<int>(bytes.size());
  EXPECT_EQ(a.Encode(bytes.data(), valid.data(), n, ~uint64_t(0), x.w),
            b.Encode(bytes.data(), valid.data(), n, ~uint64_t(0), y.w));
  EXPECT_EQ(x.buf, y.buf);
}

TEST(MlzCoder, RestoreUndoesAnAttemptEvenAcrossAnInternalReset) {
  std::mt19937 rng(11);
  auto enc = std::make_unique<MlzCoder>();
  auto randomBytes = [&](int n, std::vector<uint8_t>* valid) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    valid->assign(v.size(), 8);
    for (size_t i = 0; i < v.size(); ++i) {
      if (rng() % 3 == 0) (*valid)[i] = static_cast<uint8_t>(1 + rng() % 7);
      v[i] = static_cast<uint8_t>((rng() % 16) << 4) & static_cast<uint8_t>(0xFF00u >> (*valid)[i]);
    }
    return v;
  };
  std::vector<uint8_t> valid;
  // An ordinary attempt. The warm-up has full bytes only, so the attempt's
  // masked bytes make the index catch up on older strings too.
  {
    auto warm = randomBytes(3000, &valid);
    Bits b;
    enc->Encode(warm.data(), Full(warm.size()).data(), 3000, ~uint64_t(0), b.w);
    const MlzCoder snapshot = *enc;
    enc->SaveState();
    const auto attempt = randomBytes(5000, &valid);
    Bits b2;
    enc->Encode(attempt.data(), valid.data(), 5000, ~uint64_t(0), b2.w);
    EXPECT_FALSE(enc->SameState(snapshot));
    enc->RestoreState();
    EXPECT_TRUE(enc->SameState(snapshot));
    ExpectSameFromHere(*enc, snapshot, attempt, valid);
    enc->RestoreState();  // no attempt open: nothing happens
    EXPECT_FALSE(enc->SameState(snapshot));
  }
  // Fill the dictionary almost up, then an attempt that resets inside.
  while (enc->NextCode() < 32000) {
    const auto fill = randomBytes(2000, &valid);
    Bits b(1 << 16);
    const int before = enc->NextCode();
    enc->Encode(fill.data(), valid.data(), 2000, ~uint64_t(0), b.w);
    if (enc->NextCode() < before) enc->Reset();  // start the filling over cleanly
  }
  const MlzCoder snapshot = *enc;
  enc->SaveState();
  const auto attempt = randomBytes(20000, &valid);
  Bits b(1 << 17);
  enc->Encode(attempt.data(), valid.data(), 20000, ~uint64_t(0), b.w);
  EXPECT_LT(enc->NextCode(), snapshot.NextCode());  // it did reset
  enc->RestoreState();
  EXPECT_TRUE(enc->SameState(snapshot));
  const auto next = randomBytes(3000, &valid);
  ExpectSameFromHere(*enc, snapshot, next, valid);
}

TEST(MlzCoder, StoppingAtTheLimitOnlyCutsAttemptsThatAreNotShorter) {
  std::mt19937 rng(5);
  std::vector<uint8_t> in(4000);
  for (auto& b : in) b = static_cast<uint8_t>(rng() % 3);
  MlzCoder a, b;
  Bits full, cut;
  const uint64_t all = a.Encode(in.data(), Full(in.size()).data(), 4000, ~uint64_t(0), full.w);
  // a limit above the full size changes nothing
  EXPECT_EQ(b.Encode(in.data(), Full(in.size()).data(), 4000, all + 1, cut.w), all);
  EXPECT_EQ(full.buf, cut.buf);
  EXPECT_TRUE(a.SameState(b));
  // a limit below it stops there
  MlzCoder c;
  Bits small;
  const uint64_t stopped = c.Encode(in.data(), Full(in.size()).data(), 4000, all / 2, small.w);
  EXPECT_GE(stopped, all / 2);
  EXPECT_LT(stopped, all / 2 + 32);
}

// The encoder's index against the hash table whose probe order defines
// which children a string has: on data of every kind of masking, through
// kept and thrown-away attempts, resets inside attempts and random-access
// resets, both code every byte alike.
TEST(MlzCoder, ChildIndexCodesAsTheProbeTableDoes) {
  std::mt19937 rng(17);
  auto fast = std::make_unique<MlzCoder>();
  auto probe = std::make_unique<MlzProbeCoder>();
  int kept = 0, dropped = 0;
  for (int call = 0; call < 400; ++call) {
    // Every 50th call: 60000 random bytes, some 55000 codes, more strings
    // than the dictionary holds, so the attempt resets inside (and is thrown
    // away, random bytes do not compress).
    const bool big = call % 50 == 49;
    const int n = big ? 60000 : 1 + static_cast<int>(rng() % 3000);
    const int kind = big ? 0 : static_cast<int>(rng() % 4);
    std::vector<uint8_t> in(static_cast<size_t>(n)), valid(static_cast<size_t>(n), 8);
    for (int i = 0; i < n; ++i) {
      uint8_t v = static_cast<uint8_t>(rng());
      if (kind == 1) v = static_cast<uint8_t>(v % 3);                   // long strings
      if (kind >= 2 && rng() % 3 != 0) valid[static_cast<size_t>(i)] = static_cast<uint8_t>(1 + rng() % 7);
      if (kind == 3) v = static_cast<uint8_t>(v & 0xC3);               // few distinct masked bytes
      in[static_cast<size_t>(i)] = static_cast<uint8_t>(v & (0xFF00u >> valid[static_cast<size_t>(i)]));
    }
    // As the section writer does: keep the codes only when they are shorter.
    const uint64_t plain = 8u * static_cast<uint64_t>(n);
    Bits a(static_cast<size_t>(n) * 4), b(static_cast<size_t>(n) * 4);
    fast->SaveState();
    probe->SaveState();
    const uint64_t bitsA = fast->Encode(in.data(), valid.data(), n, plain, a.w);
    const uint64_t bitsB = probe->Encode(in.data(), valid.data(), n, plain, b.w);
    ASSERT_EQ(bitsA, bitsB) << "call " << call;
    ASSERT_EQ(a.buf, b.buf) << "call " << call;
    if (bitsA >= plain) {
      fast->RestoreState();
      probe->RestoreState();
      ++dropped;
    } else {
      ++kept;
    }
    ASSERT_EQ(fast->NextCode(), probe->NextCode()) << "call " << call;
    ASSERT_EQ(fast->Width(), probe->Width()) << "call " << call;
    if (call % 97 == 96) {  // a random-access frame
      fast->Reset();
      probe->Reset();
    }
  }
  EXPECT_GT(kept, 20);
  EXPECT_GT(dropped, 20);
}

}  // namespace
