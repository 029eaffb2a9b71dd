/*
 * Sends frames of float bit patterns through one FloatCoder as encoder and another as decoder, and
 * checks that they come back bit for bit. A coded frame is a set of integers per channel plus a
 * packed section, and decoding takes both, with the same random-access flag as encoding. The
 * coders keep state between frames, so frames go through in order, starting from a fresh pair or
 * at a random-access frame. Most tests use SideBySide for this round trip and then look at single
 * section bits or at what the encoder chose.
 */
#include "float/float_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "float/float_constants.h"
#include "float_signals.h"
#include "io/sample_packing.h"

namespace {

using floatsig::Kind;
using Words = std::vector<std::vector<uint32_t>>;  // [channel][sample]
using Ints = std::vector<std::vector<int32_t>>;

// The pointers aim into the channels' own storage, so they hold only while no channel is resized.
template <class T>
std::vector<T*> Ptrs(std::vector<std::vector<T>>& v) {
  std::vector<T*> p;
  for (auto& c : v) p.push_back(c.data());
  return p;
}

template <class T>
std::vector<const T*> ConstPtrs(const std::vector<std::vector<T>>& v) {
  std::vector<const T*> p;
  for (auto& c : v) p.push_back(c.data());
  return p;
}

struct Coded {
  Ints ints;  // what the integer coder carries
  std::vector<uint8_t> section;
};

// AnalyseFrame comes first, because WriteSection writes out the frame it has just analysed. The
// section is copied out of the coder, so a test can keep several coded frames while the encoder
// moves on.
Coded Encode(FloatCoder& enc, const Words& x, bool ra, const FloatOptions& o) {
  Coded c;
  const int n = static_cast<int>(x[0].size());
  // Filled with a value other than 0, so that a sample left unwritten does not pass for silence.
  c.ints.assign(x.size(), std::vector<int32_t>(static_cast<size_t>(n), 0x7777777));
  auto xp = ConstPtrs(x);
  auto ip = Ptrs(c.ints);
  EXPECT_EQ(enc.AnalyseFrame(xp.data(), ip.data(), n, ra, o), 0);
  const size_t bytes = enc.WriteSection(o.mlz);
  c.section.assign(enc.Section(), enc.Section() + bytes);
  return c;
}

// Reconstruct runs only after ReadSection has succeeded. On failure the words returned still hold
// the 0xDEADBEEF filling, so callers look at the status first.
Words Decode(FloatCoder& dec, const Coded& c, int n, bool ra, FloatStatus* status) {
  Words out(c.ints.size(), std::vector<uint32_t>(static_cast<size_t>(n), 0xDEADBEEF));
  auto ip = ConstPtrs(c.ints);
  *status = dec.ReadSection(c.section.data(), c.section.size(), ip.data(), n, ra);
  if (status->ok) {
    auto op = Ptrs(out);
    dec.Reconstruct(ip.data(), op.data());
  }
  return out;
}

// Counts from the most significant bit of the first byte: bit 5 is s[0] >> 2, bit 16 is the top
// bit of s[2]. There is no range check, so i must stay below 8 times the section's size.
bool Bit(const std::vector<uint8_t>& s, size_t i) { return (s[i / 8] >> (7 - i % 8)) & 1; }

// A run of frames through an encoder and a decoder side by side.
struct SideBySide {
  FloatCoder enc, dec;
  FloatOptions o;
  // ra is the distance between random-access frames: 3 makes frames 0, 3 and 6 such frames, and 0
  // makes none.
  int frame = 0, ra = 0;
  SideBySide(int channels, int n, FloatOptions opt, int raDistance = 0) : o(opt), ra(raDistance) {
    enc.Init(channels, n);
    dec.Init(channels, n);
  }
  // Codes and decodes one frame, checks it comes back exactly; returns it coded.
  Coded Frame(const Words& x) {
    // Testing ra first also keeps the remainder from dividing by zero.
    const bool isRa = ra && frame % ra == 0;
    ++frame;
    Coded c = Encode(enc, x, isRa, o);
    for (const auto& ch : c.ints)
      for (int32_t v : ch) EXPECT_TRUE(v >= kIntPartMin && v <= kIntPartMax) << v;
    FloatStatus st;
    const Words back = Decode(dec, c, static_cast<int>(x[0].size()), isRa, &st);
    EXPECT_TRUE(st.ok) << FloatErrorText(st);
    // Stops at the first wrong sample, so a broken frame gives one message and not one per sample.
    for (size_t ch = 0; ch < x.size(); ++ch)
      for (size_t i = 0; i < x[ch].size(); ++i)
        if (back[ch][i] != x[ch][i]) {
          ADD_FAILURE() << "frame " << frame - 1 << " channel " << ch << " sample " << i << std::hex << ": "
                        << x[ch][i] << " came back as " << back[ch][i];
          return c;
        }
    // Equal samples are not enough: dictionaries that differ here would only show as wrong output
    // in some later frame.
    EXPECT_TRUE(enc.State().mlz.SameState(dec.State().mlz)) << "frame " << frame - 1;
    return c;
  }
};

// The lowest bit of f turns MLZ on and the rest is the multiplier mode: 6 is mode 3 without MLZ, 7
// is mode 3 with it.
FloatOptions Mode(int f, float gain = 0.0f) {
  FloatOptions o;
  o.acfMode = f >> 1;
  o.mlz = f & 1;
  o.gain = gain;
  return o;
}

TEST(FloatCoder, EveryModeRoundTripsMixedContentExactly) {
  struct Case {
    int f;
    float gain;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
               {6, floatsig::kGain}, {7, floatsig::kGain}, {6, -floatsig::kGain}, {7, -floatsig::kA},
               {7, 1.0f}, {6, 1e-3f}};
  const Kind kinds[] = {Kind::Mixed,  Kind::Int16,   Kind::Multiples, Kind::GainMix,      Kind::RandomBits,
                        Kind::Int24,  Kind::Silence, Kind::Multiples, Kind::FarMultiples, Kind::Mixed};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "-f" << c.f << " gain " << c.gain);
    std::mt19937 rng(100 + c.f);
    const int n = 700;
    SideBySide run(3, n, Mode(c.f, c.gain), 4);
    // The channels run three kinds apart, so frame 0 holds Mixed, GainMix and Silence. Frame 12
    // has 577 samples where Init was given 700, and is a random-access frame as well (12 % 4 is
    // 0).
    for (int f = 0; f < 13; ++f) {
      Words x;
      for (int ch = 0; ch < 3; ++ch) x.push_back(floatsig::Frame(kinds[(f + 3 * ch) % 10], n - (f == 12 ? 123 : 0), rng));
      run.Frame(x);
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(FloatCoder, SilentFrameSendsNoRawWordsAndNoDifferences) {
  SideBySide run(2, 64, Mode(3));
  const Coded c = run.Frame(Words(2, std::vector<uint32_t>(64, 0)));
  // multiplier present 0, then per channel u = 0, no raw words, no shift: 9 zero bits
  EXPECT_EQ(c.section, (std::vector<uint8_t>{0, 0}));
}

TEST(FloatCoder, NegativeZeroSetsTheRawWordsFlag) {
  Words x(1, std::vector<uint32_t>(16, 0));
  x[0][5] = 0x80000000u;
  SideBySide run(1, 16, Mode(0));
  const Coded c = run.Frame(x);
  // present 0, u 00, raw words 1, shift 0, compressed 0, 16 raw words of 32 bits
  EXPECT_FALSE(Bit(c.section, 0));
  EXPECT_TRUE(Bit(c.section, 3));
  // 6 bits of flags and 512 of raw words are 518 bits, padded to 65 bytes.
  EXPECT_EQ(c.section.size(), (6u + 16 * 32 + 7) / 8);
}

TEST(FloatCoder, IntegerDerivedSamplesGiveTheirIntegersAndNoDifferences) {
  struct Case {
    int bits;
    float scale;
    size_t sectionBytes;  // 1 + 4 bits per channel, plus 8 for a shift other than 0
  } cases[] = {{16, 32768.0f, 2}, {24, 8388608.0f, 1}};
  for (const auto& c : cases) {
    std::mt19937 rng(c.bits);
    const int n = 1024;
    const auto v = floatsig::Walk(n, c.bits, rng);
    Words x(1, std::vector<uint32_t>(static_cast<size_t>(n)));
    for (int i = 0; i < n; ++i) x[0][static_cast<size_t>(i)] = floatsig::Bits(static_cast<float>(v[static_cast<size_t>(i)]) / c.scale);
    for (int f : {0, 3}) {
      SideBySide run(1, n, Mode(f));
      const Coded coded = run.Frame(x);
      // With shift 8 the integer is the sample times 2^(23-8), or 32768, which gives back the
      // 16-bit value itself; 24-bit values need no shift.
      EXPECT_EQ(coded.ints[0], v) << c.bits << " bits, -f" << f;
      EXPECT_EQ(run.enc.Frame().ch[0].byteCount, 0) << c.bits << " bits, -f" << f;
      EXPECT_EQ(coded.section.size(), c.sectionBytes) << c.bits << " bits, -f" << f;
    }
  }
}

TEST(FloatCoder, SectionIsPaddedOnceAtItsEnd) {
  std::mt19937 rng(1);
  Words x{floatsig::Frame(Kind::Int16, 256, rng), floatsig::Frame(Kind::Int16, 256, rng)};
  SideBySide run(2, 256, Mode(0));
  Coded c = run.Frame(x);
  // 1 + 2 x (u, raw flag, shift flag, shift code) = 25 bits: 4 bytes, channel 1
  // starting right after channel 0's 12 bits
  EXPECT_EQ(c.section.size(), 4u);
  // Channel 1 starts at bit 13; its u and raw flag fill bits 13 to 15, which puts this flag at bit
  // 16.
  EXPECT_TRUE(Bit(c.section, 1 + 12 + 3));  // channel 1's shift-changed flag
  // what follows the last field is not read
  c.section.insert(c.section.end(), {0xFF, 0xA5, 0x00});
  // A fresh decoder, because the one in run has already moved past this frame.
  FloatCoder dec;
  dec.Init(2, 256);
  FloatStatus st;
  EXPECT_EQ(Decode(dec, c, 256, false, &st), x);
  EXPECT_TRUE(st.ok);
}

TEST(FloatCoder, CommonFactorIsFoundSentOnceAndReusedUntilRandomAccess) {
  std::mt19937 rng(2);
  const int n = 1024;
  SideBySide run(2, n, Mode(3), 3);
  for (int f = 0; f < 5; ++f) {
    Words x{floatsig::Frame(Kind::Multiples, n, rng), floatsig::Frame(Kind::Int16, n, rng)};
    const Coded c = run.Frame(x);
    const auto& ch = run.enc.Frame().ch;
    ASSERT_EQ(ch[0].acf, floatsig::Bits(floatsig::kA)) << "frame " << f;
    EXPECT_FALSE(HasMultiplier(ch[1].acf)) << "frame " << f;
    EXPECT_EQ(ch[0].byteCount, 0) << "frame " << f;
    // One bit serves the whole frame: it is set although channel 1 has no multiplier.
    EXPECT_TRUE(Bit(c.section, 0));  // multiplier present
    // channel 0's new-multiplier flag: at the start and at random access only
    EXPECT_EQ(Bit(c.section, 1), f % 3 == 0) << "frame " << f;
  }
}

TEST(FloatCoder, GivenGainIsTheMultiplierAndGainOneIsNone) {
  std::mt19937 rng(4);
  const int n = 512;
  Words x{floatsig::Frame(Kind::GainMix, n, rng)};
  {
    SideBySide run(1, n, Mode(6, floatsig::kGain));
    run.Frame(x);
    // The gain is scaled into [1, 2) by a power of two: 0.6180339 becomes 1.2360678.
    EXPECT_EQ(run.enc.Frame().ch[0].acf, floatsig::Bits(floatsig::kGain * 2.0f));
    EXPECT_EQ(run.enc.Frame().ch[0].byteCount, 0);
  }
  {
    SideBySide run(1, n, Mode(6, 1.0f));  // -f6 0x800000
    const Coded c = run.Frame(x);
    EXPECT_FALSE(Bit(c.section, 0));
  }
}

TEST(FloatCoder, DecodingCanStartAtAnyRandomAccessFrame) {
  std::mt19937 rng(5);
  const int n = 400;
  SideBySide run(2, n, Mode(3), 3);
  std::vector<Coded> coded;
  std::vector<Words> frames;
  for (int f = 0; f < 7; ++f) {
    Words x{floatsig::Frame(f % 2 ? Kind::Multiples : Kind::Mixed, n, rng),
            floatsig::Frame(f % 3 ? Kind::RandomBits : Kind::Int24, n, rng)};
    frames.push_back(x);
    coded.push_back(run.Frame(x));
  }
  FloatCoder late;
  late.Init(2, n);
  // This decoder never sees frames 0 to 2. Frame 3 must bring all it needs, and frames 4 and 5
  // then build on the state frame 3 leaves.
  for (int f = 3; f < 7; ++f) {
    FloatStatus st;
    EXPECT_EQ(Decode(late, coded[static_cast<size_t>(f)], n, f % 3 == 0, &st), frames[static_cast<size_t>(f)])
        << "frame " << f;
    EXPECT_TRUE(st.ok);
  }
}

TEST(FloatCoder, BrokenCompressedDataIsReportedWithBothCounts) {
  const int n = 256;
  Words x(1, std::vector<uint32_t>(static_cast<size_t>(n), 0x80000000u));  // -0: raw words, compressible
  SideBySide run(1, n, Mode(1));
  Coded c = run.Frame(x);
  ASSERT_TRUE(Bit(c.section, 5));  // raw words compressed
  // 16 bits remain, 6 of them flags, so at most one 9-bit code is left for 1024 bytes.
  c.section.resize(2);
  FloatCoder dec;
  dec.Init(1, n);
  FloatStatus st;
  Decode(dec, c, n, false, &st);
  ASSERT_FALSE(st.ok);
  EXPECT_EQ(st.expected, 4 * n);
  EXPECT_LT(st.produced, st.expected);
  EXPECT_EQ(FloatErrorText(st), " ERR(" + std::to_string(st.produced) + "," + std::to_string(4 * n) + ")\n");
}

// Raw input with -M: the float buffer holds the patterns assembled in the
// file's byte order, and they are packed back in that order.
TEST(FloatCoder, BigEndianFloatBytesComeBackInTheirOrder) {
  std::mt19937 rng(6);
  const int n = 300, channels = 2;
  std::vector<uint8_t> file;
  for (int i = 0; i < n * channels; ++i) {
    // The random samples lie in [-1, 1), so only the first is 1.0, one step beyond the largest
    // 16-bit value.
    const uint32_t w = i == 0 ? 0x3F800000u : floatsig::Bits(static_cast<float>(rng() % 65536) / 32768.0f - 1.0f);
    for (int b = 3; b >= 0; --b) file.push_back(static_cast<uint8_t>(w >> (8 * b)));  // most significant byte first
  }
  Words x(channels, std::vector<uint32_t>(static_cast<size_t>(n)));
  auto xp = Ptrs(x);
  UnpackSamples(file.data(), reinterpret_cast<int32_t* const*>(xp.data()), channels, n, 4, 1);
  EXPECT_EQ(x[0][0], 0x3F800000u);
  SideBySide run(channels, n, Mode(3));
  const Coded c = run.Frame(x);
  EXPECT_EQ(c.ints[0][0], 32768);  // a real 1.0 among 16-bit values: its integer part, not a raw word
  FloatStatus st;
  FloatCoder dec;
  dec.Init(channels, n);
  Words back = Decode(dec, c, n, false, &st);
  std::vector<uint8_t> out(file.size());
  auto bp = ConstPtrs(back);
  PackSamples(reinterpret_cast<const int32_t* const*>(bp.data()), channels, n, 4, 1, out.data());
  EXPECT_EQ(out, file);
}

// Damaged sections decode to something or fail with ERR, never read or write
// outside their buffers (the sanitizer build checks).
TEST(FloatCoder, RandomSectionsAreReadSafely) {
  std::mt19937 rng(8);
  const int n = 200, channels = 2;
  // One decoder takes all 400 sections, so each meets whatever state the damaged ones before it
  // left.
  FloatCoder dec;
  dec.Init(channels, n);
  int failures = 0;
  for (int t = 0; t < 400; ++t) {
    Coded c;
    c.ints.assign(channels, std::vector<int32_t>(static_cast<size_t>(n)));
    for (auto& ch : c.ints)
      for (auto& v : ch) v = rng() % 3 == 0 ? 0 : static_cast<int32_t>(rng()) >> (rng() % 32);
    c.section.resize(rng() % 1200);
    for (auto& b : c.section) b = static_cast<uint8_t>(rng());
    FloatStatus st;
    Decode(dec, c, n, t % 7 == 0, &st);
    failures += !st.ok;
  }
  EXPECT_GT(failures, 0);  // some of them hit broken MLZ data
}

}  // namespace
