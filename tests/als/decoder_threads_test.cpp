// The decoder's frame loop on worker threads gives what the loop on one
// thread gives: the same PCM file, CRC verdict and failure, for streams of
// every kind and for damaged ones, to the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "als/als_decoder.h"
#include "als/als_encoder.h"
#include "test_files.h"

using namespace als_test;

namespace {

using Configure = std::function<void(AlsEncoder&)>;

std::vector<uint8_t> Audio(int channels, int bits, int frames, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  const double amp = std::ldexp(1.0, bits - 2);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const int32_t x =
          static_cast<int32_t>(amp * std::sin(0.003 * i * (c + 1))) + static_cast<int32_t>(rng() % 64) - 32;
      PutLE(v, bits == 8 ? static_cast<uint32_t>(x + 128) : static_cast<uint32_t>(x), bits / 8);
    }
  return v;
}

std::vector<uint8_t> FloatWave(int frames) {
  std::vector<uint8_t> audio;
  for (int i = 0; i < 2 * frames; ++i) {
    const float x = static_cast<float>(0.6 * std::sin(0.0031 * i) * 1.171875);
    uint32_t u;
    std::memcpy(&u, &x, 4);
    PutLE(audio, u, 4);
  }
  std::vector<uint8_t> wav = Wave(2, 44100, 32, audio);
  wav[20] = 3;  // IEEE float
  return wav;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& pcm, const Configure& configure) {
  const std::string in = TempPath("in.wav"), als = TempPath("out.als");
  AlsEncoder e;
  AnalyseInto(e, pcm, in);
  configure(e);
  EXPECT_EQ(e.OpenOutput(als.c_str(), false, false), 0);
  EXPECT_EQ(e.EncodeFile(), 0);
  EXPECT_EQ(e.CloseFiles(), 0);
  return ReadFile(als);
}

// What a decoding run shows: the frames decoded before the first failure,
// its cause, the bytes written, and after the last frame the finishing step
// and the CRC verdict.
struct Outcome {
  int header = 0;
  int64_t good = 0;
  CodecFailure failure = CodecFailure::kNone;
  int64_t finish = -9;
  int mismatch = -1;
  std::string floatText;
  std::vector<uint8_t> pcm;

  bool operator==(const Outcome& o) const {
    return header == o.header && good == o.good && failure == o.failure && finish == o.finish &&
           mismatch == o.mismatch && floatText == o.floatText && pcm == o.pcm;
  }
};

Outcome Decode(const std::vector<uint8_t>& stream, int threads, bool toFile = true) {
  const std::string als = TempPath("in.als"), pcm = TempPath("out.pcm");
  WriteFile(als, stream);
  std::remove(pcm.c_str());
  Outcome o;
  AlsDecoder d;
  EXPECT_EQ(d.SetThreads(threads), threads);
  EXPECT_EQ(d.OpenInput(als.c_str(), false), 0);
  AudioFormat f;
  CodecProperties p;
  o.header = d.ReadHeader(f, p, AlsMp4Options());
  if (o.header != 0) return o;
  if (toFile) {
    EXPECT_EQ(d.OpenOutput(pcm.c_str()), 0);
  }
  const int64_t frames = d.PrepareDecoding(AlsMp4Options());
  if (frames < 0) {
    o.failure = d.Failure();
    return o;
  }
  while (o.good < frames && d.DecodeFrame() == 0) ++o.good;
  o.failure = d.Failure();
  if (o.failure == CodecFailure::kFloatSection) o.floatText = d.FloatFailureText();
  if (o.good == frames) {
    o.finish = d.FinishDecoding(AlsMp4Options());
    o.mismatch = d.CrcMismatch();
  }
  d.CloseFiles();
  if (toFile) o.pcm = ReadFile(pcm);
  return o;
}

struct StreamCase {
  const char* what;
  std::vector<uint8_t> wav;
  Configure configure;
};

// 16-bit audio widened to 24 bits: every block has empty low bits.
std::vector<uint8_t> Widened(int channels, int frames, uint32_t seed) {
  const std::vector<uint8_t> a = Audio(channels, 16, frames, seed);
  std::vector<uint8_t> v;
  for (size_t i = 0; i < a.size(); i += 2) v.insert(v.end(), {0, a[i], a[i + 1]});
  return v;
}

std::vector<StreamCase> Streams() {
  const std::vector<uint8_t> stereo = Wave(2, 44100, 16, Audio(2, 16, 12000, 1), Ramp(7));
  return {
      // Without units, the rebuilding shared out by channel (long frames
      // and orders): the shortest blocks, BGMC; empty low bits (the blocks
      // shift their history); a pair and a single channel; 8 channels over
      // fewer workers than channels; mono with a short last frame.
      {"-g5 -b -a -o300 -n4096", stereo,
       [](AlsEncoder& e) {
         e.SetFrameLength(4096); e.SetBlockSwitching(5); e.SetBgmc(1); e.SetAdaptiveOrder(1); e.SetMaxOrder(300);
       }},
      {"24 bits with empty low bits, -l -g3", Wave(2, 48000, 24, Widened(2, 9000, 6)),
       [](AlsEncoder& e) { e.SetFrameLength(4096); e.SetMaxOrder(256); e.SetEmptyLsbCheck(1); e.SetBlockSwitching(3); }},
      {"5 channels -g2", Wave(5, 48000, 16, Audio(5, 16, 7000, 7)),
       [](AlsEncoder& e) { e.SetFrameLength(2048); e.SetMaxOrder(512); e.SetBlockSwitching(2); e.SetAdaptiveOrder(1); }},
      {"8 channels of 24 bits", Wave(8, 48000, 24, Audio(8, 24, 5000, 8)),
       [](AlsEncoder& e) { e.SetFrameLength(2048); e.SetMaxOrder(512); e.SetBlockSwitching(1); }},
      {"24 bits mono, short last frame", Wave(1, 96000, 24, Audio(1, 24, 9500, 9)),
       [](AlsEncoder& e) { e.SetFrameLength(2048); e.SetMaxOrder(60); }},
      {"plain", stereo, [](AlsEncoder& e) { e.SetFrameLength(1024); }},
      {"-g3 -b -a", stereo,
       [](AlsEncoder& e) { e.SetFrameLength(2048); e.SetBlockSwitching(3); e.SetBgmc(1); e.SetAdaptiveOrder(1); }},
      // Without units: staged (LTP, block switching down to the shortest
      // blocks; pairs coded apart, in short frames rebuilt on one worker),
      // or on one worker (multi-channel coding).
      {"-p -g5 -n4096, 3 channels", Wave(3, 48000, 24, Audio(3, 24, 15000, 4)),
       [](AlsEncoder& e) { e.SetLtp(1); e.SetBlockSwitching(5); e.SetFrameLength(4096); e.SetMaxOrder(256); }},
      {"-i -o100 -l", stereo,
       [](AlsEncoder& e) { e.SetJointStereo(-1); e.SetMaxOrder(100); e.SetEmptyLsbCheck(1); e.SetFrameLength(512); }},
      {"-t2 -g2, 4 channels", Wave(4, 44100, 16, Audio(4, 16, 9000, 5)),
       [](AlsEncoder& e) { e.SetMccGroups(2); e.SetBlockSwitching(2); e.SetFrameLength(1024); }},
      {"units of 4 frames, sizes in the frames", stereo,
       [](AlsEncoder& e) { e.SetFrameLength(1024); e.SetRandomAccess(1); }},
      {"every frame a unit, sizes in the header", stereo,
       [](AlsEncoder& e) { e.SetFrameLength(1024); e.SetRandomAccess(-1); e.SetRaLocation(1); }},
      {"units without sizes", stereo,
       [](AlsEncoder& e) { e.SetFrameLength(1024); e.SetRandomAccess(1); e.SetRaLocation(2); }},
      {"6 channels of 24 bits rearranged, units", Wave(6, 48000, 24, Audio(6, 24, 9000, 2)),
       [](AlsEncoder& e) {
         const int32_t m[] = {2, 1, 6, 5, 3, 4};
         e.SetChannelOrder(6, m); e.SetFrameLength(512); e.SetRandomAccess(-1); e.SetBlockSwitching(2);
       }},
      {"8 bits mono, units", Wave(1, 8000, 8, Audio(1, 8, 9000, 3)),
       [](AlsEncoder& e) { e.SetFrameLength(256); e.SetRandomAccess(2); }},
      {"-z1 units", stereo,
       [](AlsEncoder& e) { e.SetRlsLms(1); e.SetFrameLength(1024); e.SetRandomAccess(-1); }},
      {"-z2 -p", stereo, [](AlsEncoder& e) { e.SetRlsLms(2); e.SetLtp(1); e.SetFrameLength(1024); }},
      {"float -f3 units", FloatWave(9000),
       [](AlsEncoder& e) { e.SetAcf(1, 0); e.SetMlz(1); e.SetFrameLength(1024); e.SetRandomAccess(1); }},
      {"float -f1 without CRC", FloatWave(9000),
       [](AlsEncoder& e) { e.SetMlz(1); e.SetFrameLength(1024); e.SetCrc(0); }},
  };
}

TEST(DecoderThreads, EveryThreadCountRestoresTheFileOfOne) {
  for (const StreamCase& c : Streams()) {
    const std::vector<uint8_t> stream = Encode(c.wav, c.configure);
    const Outcome one = Decode(stream, 1);
    ASSERT_EQ(one.pcm, c.wav) << c.what;
    ASSERT_EQ(one.mismatch, 0) << c.what;
    for (int threads : {2, 3, 5, 8}) {
      EXPECT_TRUE(Decode(stream, threads) == one) << c.what << ", " << threads;
      EXPECT_TRUE(Decode(stream, threads, false) == Decode(stream, 1, false)) << c.what << ", verifying, " << threads;
    }
  }
}

// Damaged streams: cut short, a byte changed, a unit size off by one. The
// loop on several threads stops at the frame the loop on one thread stops
// at, for the same cause, with the same bytes written and the same verdict.
TEST(DecoderThreads, DamageEndsTheRunAtTheSameFrame) {
  std::mt19937 rng(5);
  for (const StreamCase& c : Streams()) {
    const std::vector<uint8_t> stream = Encode(c.wav, c.configure);
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t cut = stream.size() / 3; cut < stream.size(); cut += stream.size() / 5)
      damaged.emplace_back(stream.begin(), stream.begin() + static_cast<long>(cut));
    for (int k = 0; k < 8; ++k) {
      std::vector<uint8_t> s = stream;
      const size_t at = 80 + rng() % (s.size() - 80);
      s[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
      damaged.push_back(s);
      // Also a unit size or frame byte one higher (carried through).
      std::vector<uint8_t> t = stream;
      for (size_t i = at; i < t.size() && ++t[i] == 0; ++i) {
      }
      damaged.push_back(t);
    }
    for (size_t i = 0; i < damaged.size(); ++i) {
      const Outcome one = Decode(damaged[i], 1);
      EXPECT_TRUE(Decode(damaged[i], 4) == one) << c.what << ", damage " << i;
    }
  }
}

TEST(DecoderThreads, SetThreadsKeepsItsRange) {
  AlsDecoder d;
  EXPECT_EQ(d.GetThreads(), 1);
  EXPECT_EQ(d.SetThreads(0), 1);
  EXPECT_EQ(d.SetThreads(9), 9);
  EXPECT_EQ(d.SetThreads(1 << 20), AlsDecoder::kMaxThreads);
}

}  // namespace
