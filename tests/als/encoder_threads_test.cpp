// The encoder's frame loop on worker threads writes the stream of the loop on
// one thread, for every tool and thread count, through EncodeFile and frame
// by frame; a failing frame fails at the same frame with the same cause.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "als/als_encoder.h"
#include "test_files.h"

using namespace als_test;

namespace {

using Configure = std::function<void(AlsEncoder&)>;

// Stereo or more: sines with a little noise; `quiet` samples of silence at
// the start of every `period` (random-access units that start with zero
// blocks), and channel 1 a near copy of channel 0 when `twins`.
std::vector<uint8_t> Audio(int channels, int frames, uint32_t seed, int period = 0, int quiet = 0,
                           bool twins = false) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  for (int i = 0; i < frames; ++i) {
    const bool silent = period > 0 && i % period < quiet;
    int32_t first = 0;
    for (int c = 0; c < channels; ++c) {
      int32_t x = static_cast<int32_t>(9000 * std::sin(0.002 * i * (c + 3))) + static_cast<int32_t>(rng() % 300) - 150;
      if (c == 0) first = x;
      if (c == 1 && twins) x = first + static_cast<int32_t>(rng() % 3) - 1;
      PutLE(v, static_cast<uint32_t>(silent ? 0 : x), 2);
    }
  }
  return v;
}

// The stream of `wav` with `threads` threads, through EncodeFile or frame by
// frame as a verbose run does.
std::vector<uint8_t> Encode(const std::vector<uint8_t>& wav, const Configure& configure, int threads,
                            bool frameByFrame) {
  const std::string in = TempPath("in.wav"), als = TempPath("out.als");
  AlsEncoder e;
  AnalyseInto(e, wav, in);
  configure(e);
  EXPECT_EQ(e.SetThreads(threads), threads);
  EXPECT_EQ(e.OpenOutput(als.c_str(), false, false), 0);
  if (frameByFrame) {
    const int64_t frames = e.WriteHeader();
    EXPECT_GE(frames, 0);
    for (int64_t i = 0; i < frames; ++i) EXPECT_EQ(e.EncodeFrame(), 0) << "frame " << i;
    EXPECT_GE(e.FinishEncoding(), 0);
  } else {
    EXPECT_EQ(e.EncodeFile(), 0);
  }
  EXPECT_EQ(e.CloseFiles(), 0);
  return ReadFile(als);
}

TEST(EncoderThreads, EveryThreadCountWritesTheStreamOfOne) {
  const std::vector<uint8_t> stereo = Wave(2, 44100, 16, Audio(2, 30000, 7), Ramp(5));
  const std::vector<uint8_t> six = Wave(6, 44100, 16, Audio(6, 12000, 8));
  // Units of four frames, each starting with silence; the channels nearly
  // equal, so that RLS-LMS codes the pair as a difference until then.
  const std::vector<uint8_t> twins = Wave(2, 44100, 16, Audio(2, 20 * 1024, 9, 4 * 1024, 1024, true));
  const std::vector<uint8_t> floats = FloatWave(12000);
  const struct {
    const char* what;
    const std::vector<uint8_t>& wav;
    Configure configure;
  } cases[] = {
      {"default", stereo, [](AlsEncoder&) {}},
      {"-g3 -n512", stereo, [](AlsEncoder& e) { e.SetBlockSwitching(3); e.SetFrameLength(512); }},
      {"-a -o100 -b -g5 -l -n4096", stereo,
       [](AlsEncoder& e) {
         e.SetAdaptiveOrder(1); e.SetMaxOrder(100); e.SetBgmc(1); e.SetBlockSwitching(5); e.SetEmptyLsbCheck(1);
         e.SetFrameLength(4096);
       }},
      {"random access, sizes in the frames", stereo,
       [](AlsEncoder& e) { e.SetFrameLength(1024); e.SetRandomAccess(1); }},
      {"random access, sizes in the header", stereo,
       [](AlsEncoder& e) { e.SetFrameLength(1024); e.SetRandomAccess(-1); e.SetRaLocation(1); }},
      {"random access, no sizes", stereo,
       [](AlsEncoder& e) { e.SetFrameLength(1024); e.SetRandomAccess(1); e.SetRaLocation(2); }},
      {"6 channels rearranged, -g2", six,
       [](AlsEncoder& e) { const int32_t m[] = {6, 5, 4, 3, 2, 1}; e.SetChannelOrder(6, m); e.SetBlockSwitching(2); }},
      {"-z1", stereo, [](AlsEncoder& e) { e.SetRlsLms(1); e.SetFrameLength(1024); }},
      {"-z1 random access", stereo,
       [](AlsEncoder& e) { e.SetRlsLms(1); e.SetFrameLength(1024); e.SetRandomAccess(1); }},
      {"-z2 -p random access every frame", six,
       [](AlsEncoder& e) { e.SetRlsLms(2); e.SetLtp(1); e.SetFrameLength(512); e.SetRandomAccess(-1); }},
      {"-z1 units that start silent", twins,
       [](AlsEncoder& e) { e.SetRlsLms(1); e.SetFrameLength(1024); e.SetRandomAccess(-1); }},
      {"-z1 -i units that start silent", twins,
       [](AlsEncoder& e) {
         e.SetRlsLms(1); e.SetFrameLength(1024); e.SetRandomAccess(-1); e.SetJointStereo(-1);
       }},
      {"float -f1 random access", floats,
       [](AlsEncoder& e) { e.SetMlz(1); e.SetFrameLength(1024); e.SetRandomAccess(1); }},
      {"float -f3", floats, [](AlsEncoder& e) { e.SetAcf(1, 0); e.SetMlz(1); e.SetFrameLength(1024); }},
      {"one frame", stereo, [](AlsEncoder& e) { e.SetFrameLength(65536); }},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> one = Encode(c.wav, c.configure, 1, false);
    ASSERT_FALSE(one.empty()) << c.what;
    for (int threads : {2, 3, 8}) EXPECT_EQ(Encode(c.wav, c.configure, threads, false), one) << c.what << ", " << threads;
    EXPECT_EQ(Encode(c.wav, c.configure, 4, true), one) << c.what << ", frame by frame";
  }
}

// "-z1 units that start silent" depends on the pair-mode flag that a unit
// coded apart takes from the frames before it: without it the stream differs.
TEST(EncoderThreads, SilentUnitStartsNeedTheFlagOfTheFramesBefore) {
  const std::vector<uint8_t> twins = Wave(2, 44100, 16, Audio(2, 8 * 1024, 9, 4 * 1024, 1024, true));
  const Configure z1 = [](AlsEncoder& e) { e.SetRlsLms(1); e.SetFrameLength(1024); e.SetRandomAccess(-1); };
  const std::vector<uint8_t> one = Encode(twins, z1, 1, false);
  // Frame 4 (all silence, the start of a unit) carries the flag the
  // twins left: 1, where a fresh run would send 0.
  const std::string in = TempPath("in.wav");
  AlsEncoder e;
  AnalyseInto(e, twins, in);
  z1(e);
  ASSERT_EQ(e.OpenOutput(TempPath("unit.als").c_str(), false, false), 0);
  ASSERT_EQ(e.WriteHeader(), 8);
  FrameJob job;
  FrameEncoder coder;
  ASSERT_TRUE(e.InitFrameJob(job));
  ASSERT_TRUE(e.InitFrameEncoder(coder));
  for (int f = 0; f < 5; ++f) ASSERT_EQ(e.ReadFrame(job), 0);
  ASSERT_TRUE(job.raFrame);
  ASSERT_EQ(coder.Code(job), 0);
  FrameJob fresh;
  ASSERT_TRUE(e.InitFrameJob(fresh));
  for (int c = 0; c < 2; ++c) std::memcpy(fresh.Channel(c), job.Channel(c), sizeof(int32_t) * 1024);
  fresh.n = job.n;
  fresh.index = job.index;
  fresh.raFrame = true;
  fresh.rlsLms->SetPairMode(1);
  ASSERT_EQ(coder.Code(fresh), 0);
  EXPECT_NE(fresh.bytes, job.bytes) << "the silent frame does not show the flag";
  e.CloseFiles();
  EXPECT_EQ(Encode(twins, z1, 3, false), one);
}

// An input that ends early: every thread count fails at the same frame, as
// a read failure, with the same frames written before it.
TEST(EncoderThreads, AReadFailureStopsAtTheSameFrame) {
  // Long enough that the cut lies well beyond what file buffering has read
  // ahead when it happens.
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, Audio(2, 400000, 3));
  struct Outcome {
    int64_t good = 0;
    CodecFailure why = CodecFailure::kNone;
    std::vector<uint8_t> bytes;
  };
  const auto run = [&](int threads) {
    const std::string in = TempPath("cut.wav"), als = TempPath("cut.als");
    AlsEncoder e;
    AnalyseInto(e, wav, in);
    e.SetFrameLength(1024);
    e.SetThreads(threads);
    EXPECT_EQ(e.OpenOutput(als.c_str(), false, false), 0);
    const int64_t frames = e.WriteHeader();
    // The file loses its last 200000 sample frames after the analysis.
    std::filesystem::resize_file(in, 44 + 4 * 200000);
    Outcome o;
    while (o.good < frames && e.EncodeFrame() == 0) ++o.good;
    o.why = e.Failure();
    e.CloseFiles();
    o.bytes = ReadFile(als);
    return o;
  };
  const Outcome one = run(1);
  EXPECT_EQ(one.why, CodecFailure::kRead);
  EXPECT_EQ(one.good, 200000 / 1024);
  for (int threads : {2, 5}) {
    const Outcome o = run(threads);
    EXPECT_EQ(o.good, one.good) << threads;
    EXPECT_EQ(o.why, one.why) << threads;
    EXPECT_EQ(o.bytes, one.bytes) << threads;
  }
}

TEST(EncoderThreads, SetThreadsKeepsItsRange) {
  AlsEncoder e;
  EXPECT_EQ(e.GetThreads(), 1);
  EXPECT_EQ(e.SetThreads(0), 1);
  EXPECT_EQ(e.SetThreads(-3), 1);
  EXPECT_EQ(e.SetThreads(6), 6);
  EXPECT_EQ(e.SetThreads(1 << 20), AlsEncoder::kMaxThreads);
}

}  // namespace
