// Whole runs through both codec objects: samples in, stream, samples out,
// with the random-access unit sizes where each location puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "als/als_decoder.h"
#include "als/als_encoder.h"
#include "als/header_constants.h"
#include "io/byte_order.h"
#include "test_files.h"

using namespace als_test;

namespace {

// Audio bytes of `frames` sample frames: a sine with noise per channel.
std::vector<uint8_t> Audio(int channels, int bits, int frames, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  const int bytes = bits / 8;
  const double amp = std::ldexp(1.0, bits - 2);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const int32_t x = static_cast<int32_t>(amp * std::sin(0.01 * i * (c + 1))) + static_cast<int32_t>(rng() % 64) - 32;
      const uint32_t u = bits == 8 ? static_cast<uint32_t>(x + 128) : static_cast<uint32_t>(x);
      PutLE(v, u, bytes);
    }
  return v;
}

struct Encoded {
  std::vector<uint8_t> stream;
  DerivedStream derived;
};

Encoded Encode(const std::vector<uint8_t>& pcm, const std::function<void(AlsEncoder&)>& configure) {
  const std::string in = TempPath("in.pcm"), als = TempPath("out.als");
  AlsEncoder e;
  AnalyseInto(e, pcm, in);
  configure(e);
  EXPECT_EQ(e.OpenOutput(als.c_str(), false, false), 0);
  EXPECT_EQ(e.EncodeFile(), 0);
  Encoded r;
  r.derived = e.Derived();
  EXPECT_EQ(e.CloseFiles(), 0);
  r.stream = ReadFile(als);
  return r;
}

// Decodes to a file (or verifies, without one); `result` gets DecodeFile's
// (or 1 when the header is refused), `failure` the decoder's cause.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, bool toFile, int64_t& result,
                            std::vector<uint32_t>* units = nullptr, CodecFailure* failure = nullptr) {
  const std::string als = TempPath("in.als"), pcm = TempPath("out.pcm");
  WriteFile(als, stream);
  AlsDecoder d;
  EXPECT_EQ(d.OpenInput(als.c_str(), false), 0);
  AudioFormat f;
  CodecProperties p;
  result = d.ReadHeader(f, p, AlsMp4Options());
  if (result != 0) return {};
  if (toFile) {
    EXPECT_EQ(d.OpenOutput(pcm.c_str()), 0);
  }
  result = d.DecodeFile(AlsMp4Options());
  if (units) *units = d.UnitSizes();
  if (failure) *failure = d.Failure();
  d.CloseFiles();
  return toFile ? ReadFile(pcm) : std::vector<uint8_t>();
}

TEST(FrameLoop, RoundTripsRestoreTheFile) {
  struct Case {
    const char* what;
    int channels, bits, frames;
    std::function<void(AlsEncoder&)> configure;
  } cases[] = {
      {"stereo 16", 2, 16, 5000, [](AlsEncoder&) {}},
      {"mono 8", 1, 8, 3000, [](AlsEncoder&) {}},
      {"stereo 24, -g3 -n1024", 2, 24, 4100, [](AlsEncoder& e) { e.SetBlockSwitching(3); e.SetFrameLength(1024); }},
      {"6 channels rearranged", 6, 16, 2500,
       [](AlsEncoder& e) { const int32_t m[] = {6, 1, 5, 2, 4, 3}; e.SetChannelOrder(6, m); }},
      {"32 bit, no CRC", 2, 32, 1000, [](AlsEncoder& e) { e.SetCrc(0); }},
      {"one sample", 2, 16, 1, [](AlsEncoder& e) { e.SetRandomAccess(-1); }},
      // Frames of 4 MiB of PCM pass through the staging buffer in slices.
      {"16 channels 32 bit, -n65536", 16, 32, 70000, [](AlsEncoder& e) { e.SetFrameLength(65536); }},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> wav =
        Wave(c.channels, 44100, c.bits, Audio(c.channels, c.bits, c.frames, 3), Ramp(17, 1));
    const Encoded enc = Encode(wav, c.configure);
    int64_t result = -9;
    EXPECT_EQ(Decode(enc.stream, true, result), wav) << c.what;
    EXPECT_EQ(result, 0) << c.what;
    Decode(enc.stream, false, result);
    EXPECT_EQ(result, 0) << c.what;
  }
}

// Coded channel i carries input channel m[i] - 1: a decoder told that the
// channels are in input order gives them back in coded order.
TEST(FrameLoop, RearrangementPutsInputChannelsInCodedOrder) {
  const int C = 6, n = 700;
  const std::vector<uint8_t> audio = Audio(C, 16, n, 4);
  const std::vector<uint8_t> wav = Wave(C, 44100, 16, audio);
  const int32_t m[C] = {6, 1, 5, 2, 4, 3};
  Encoded enc = Encode(wav, [&](AlsEncoder& e) { e.SetChannelOrder(C, m); });
  // 6 x 3 bits: positions 0..5 in order are 000 001 010 011 100 101.
  enc.stream[22] = 0x05;
  enc.stream[23] = 0x39;
  enc.stream[24] = 0x40;
  int64_t result = -9;
  const std::vector<uint8_t> out = Decode(enc.stream, true, result);
  EXPECT_EQ(result, 1);  // the CRC covers the file's order
  ASSERT_EQ(out.size(), wav.size());
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < C; ++c)
      for (int b = 0; b < 2; ++b)
        ASSERT_EQ(out[44 + (i * C + c) * 2 + b], audio[(i * C + (m[c] - 1)) * 2 + b]) << i << " " << c;
}

TEST(FrameLoop, DamagedAudioFailsTheCrc) {
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, Audio(2, 16, 4000, 5));
  Encoded enc = Encode(wav, [](AlsEncoder&) {});
  // The stored CRC no longer matches the audio.
  enc.stream[77] ^= 0x01;
  int64_t result = -9;
  Decode(enc.stream, false, result);
  EXPECT_EQ(result, 1);
}

// Walks the units: each starts with its size (location "frames") or takes
// its size from the table; either way the sizes must tile the frame data.
TEST(FrameLoop, RandomAccessUnitSizes) {
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, Audio(2, 16, 23 * 1024 + 100, 9));
  const size_t framesStart = 22 + 8 + 44 + 4;
  for (int location : {0, 1, 2}) {
    const Encoded enc = Encode(wav, [&](AlsEncoder& e) {
      e.SetFrameLength(1024);
      e.SetRandomAccess(1);  // 4410 samples: 4 frames of 1024
      e.SetRaLocation(location);
    });
    const std::vector<uint8_t>& s = enc.stream;
    ASSERT_EQ(enc.derived.raDistance, 4);
    ASSERT_EQ(enc.derived.frames, 24);
    ASSERT_EQ(enc.derived.units, 6);
    EXPECT_EQ(s[17], 4);
    std::vector<uint32_t> units;
    int64_t result = -9;
    EXPECT_EQ(Decode(s, true, result, &units), wav) << location;
    EXPECT_EQ(result, 0);
    if (location == 0) {
      size_t pos = framesStart;
      for (int u = 0; u < 6; ++u) {
        ASSERT_LE(pos + 4, s.size());
        pos += 4 + LoadU32BE(s.data() + pos);
      }
      EXPECT_EQ(pos, s.size());
    } else if (location == 1) {
      ASSERT_EQ(units.size(), 6u);
      size_t pos = framesStart + 6 * 4;
      for (int u = 0; u < 6; ++u) {
        EXPECT_EQ(LoadU32BE(s.data() + framesStart + 4 * u), units[u]);
        pos += units[u];
      }
      EXPECT_EQ(pos, s.size());
    } else {
      EXPECT_EQ(s[18] >> 6, 0);
      EXPECT_TRUE(units.empty());
    }
  }
}

// Without a CRC nothing but the stream's own structure can show that bytes
// are missing: every cut, at every byte, must be found (the header refuses
// a stream too short for its frames, the frame loop every other), never read
// as zero bytes.
TEST(FrameLoop, EveryCutOfAStreamWithoutCrcIsInvalid) {
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, Audio(2, 16, 2000, 12), Ramp(5, 9));
  const struct {
    const char* what;
    std::function<void(AlsEncoder&)> configure;
  } cases[] = {
      {"plain", [](AlsEncoder& e) { e.SetCrc(0); e.SetFrameLength(256); }},
      {"-g3 -r-1 -u0", [](AlsEncoder& e) { e.SetCrc(0); e.SetFrameLength(256); e.SetBlockSwitching(3);
                                           e.SetRandomAccess(-1); }},
      {"-b -r-1 -u1", [](AlsEncoder& e) { e.SetCrc(0); e.SetFrameLength(256); e.SetBgmc(1);
                                          e.SetRandomAccess(-1); e.SetRaLocation(1); }},
  };
  for (const auto& c : cases) {
    const Encoded enc = Encode(wav, c.configure);
    int64_t result = -9;
    ASSERT_EQ(Decode(enc.stream, true, result), wav) << c.what;
    for (size_t cut = 0; cut < enc.stream.size(); ++cut) {
      CodecFailure failure = CodecFailure::kNone;
      const std::vector<uint8_t> part(enc.stream.begin(), enc.stream.begin() + static_cast<long>(cut));
      Decode(part, false, result, nullptr, &failure);
      if (result == 1) continue;  // the header refused it
      ASSERT_EQ(result, -2) << c.what << ", cut at " << cut;
      ASSERT_EQ(failure, CodecFailure::kInvalidStream) << c.what << ", cut at " << cut;
    }
  }
}

// A unit must use exactly the bytes its size states, wherever the size is
// kept; a wrong size makes the stream invalid even where the frames decode.
TEST(FrameLoop, UnitSizesMustMatchTheUnits) {
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, Audio(2, 16, 9 * 1024, 13));
  const size_t framesStart = 22 + 8 + 44 + 4;
  for (int location : {0, 1}) {
    const Encoded enc = Encode(wav, [&](AlsEncoder& e) {
      e.SetFrameLength(1024);
      e.SetRandomAccess(1);  // 4 frames per unit, 3 units
      e.SetRaLocation(location);
    });
    for (int delta : {-1, 1}) {
      for (int unit = 0; unit < 3; ++unit) {
        std::vector<uint8_t> s = enc.stream;
        size_t field = framesStart + 4 * static_cast<size_t>(unit);  // table entry
        if (location == 0) {
          field = framesStart;
          for (int u = 0; u < unit; ++u) field += 4 + LoadU32BE(s.data() + field);
        }
        StoreU32BE(s.data() + field, LoadU32BE(s.data() + field) + static_cast<uint32_t>(delta));
        int64_t result = -9;
        CodecFailure failure = CodecFailure::kNone;
        Decode(s, true, result, nullptr, &failure);
        EXPECT_EQ(result, -2) << location << " " << unit << " " << delta;
        EXPECT_EQ(failure, CodecFailure::kInvalidStream) << location << " " << unit << " " << delta;
      }
    }
  }
}

// A stream rebuilt from MP4 may leave its sample count to the record.
TEST(FrameLoop, SampleCountFromTheMp4Record) {
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, Audio(2, 16, 5000, 6));
  Encoded enc = Encode(wav, [](AlsEncoder&) {});
  for (int i = 8; i < 12; ++i) enc.stream[i] = 0xFF;
  const std::string als = TempPath("mp4.als"), pcm = TempPath("mp4.wav");
  WriteFile(als, enc.stream);
  AlsMp4Options opts;
  opts.totalSamples = 5000;
  AlsDecoder d;
  ASSERT_EQ(d.OpenInput(als.c_str(), true), 0);
  AudioFormat f;
  CodecProperties p;
  ASSERT_EQ(d.ReadHeader(f, p, opts), 0);
  EXPECT_EQ(f.samples, 5000);
  ASSERT_EQ(d.OpenOutput(pcm.c_str()), 0);
  EXPECT_EQ(d.DecodeFile(opts), 0);
  d.CloseFiles();
  EXPECT_EQ(ReadFile(pcm), wav);
}

// Float audio: random values in [-1, 1), some of them 16-bit values and
// every few samples a pattern of any kind (NaN, infinity, denormal, -0).
std::vector<uint8_t> FloatAudio(int channels, int frames, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<uint8_t> v;
  for (int i = 0; i < channels * frames; ++i) {
    const float x = dist(rng);
    uint32_t u;
    std::memcpy(&u, &x, 4);
    if (i % 3 == 0) {
      const float k = static_cast<float>(static_cast<int>(rng() % 65536) - 32768) / 32768.0f;
      std::memcpy(&u, &k, 4);
    }
    if (i % 97 == 0) u = static_cast<uint32_t>(rng());
    PutLE(v, u, 4);
  }
  return v;
}

std::vector<uint8_t> FloatWave(int channels, int frames, uint32_t seed) {
  std::vector<uint8_t> wav = Wave(channels, 48000, 32, FloatAudio(channels, frames, seed));
  wav[20] = 3;  // IEEE float
  return wav;
}

TEST(FrameLoop, FloatInputRoundTripsInEveryMode) {
  const std::vector<uint8_t> wav = FloatWave(2, 3000, 11);
  for (int f = 0; f < 8; ++f) {
    for (int ra : {0, -1}) {
      const Encoded enc = Encode(wav, [&](AlsEncoder& e) {
        e.SetAcf(f >> 1, 1.25f);
        e.SetMlz(f & 1);
        e.SetRandomAccess(ra);
        e.SetFrameLength(1024);
      });
      EXPECT_EQ(enc.stream[14] & 0x06, 0x06) << "resolution code 3 with the floating flag, -f" << f;
      int64_t result = -9;
      EXPECT_EQ(Decode(enc.stream, true, result), wav) << "-f" << f << " -r" << ra;
      EXPECT_EQ(result, 0);
    }
  }
}

// Before float coding, float input was coded as 32-bit integer patterns:
// such a stream (integers, the floating flag clear, the stored header of a
// float file) still decodes to its file.
TEST(FrameLoop, FloatFilesCodedAsIntegerPatternsStillDecode) {
  std::vector<uint8_t> wav = Wave(2, 48000, 32, FloatAudio(2, 3000, 12));
  Encoded enc = Encode(wav, [](AlsEncoder&) {});
  ASSERT_EQ(enc.stream[14] & 0x02, 0);
  const size_t tag = kFixedHeaderBytes + kSizeFieldsBytes + 20;  // the stored WAVE header's format tag
  ASSERT_EQ(enc.stream[tag], 1);
  enc.stream[tag] = 3;
  wav[20] = 3;
  int64_t result = -9;
  EXPECT_EQ(Decode(enc.stream, true, result), wav);
  EXPECT_EQ(result, 0);
}

}  // namespace
