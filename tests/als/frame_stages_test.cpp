// The encoder's frame loop in its three stages: frames read ahead into jobs,
// coded out of order by FrameEncoders of their own and written in order give
// the stream that EncodeFile writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "als/als_encoder.h"
#include "test_files.h"

using namespace als_test;

namespace {

std::vector<uint8_t> Audio(int channels, int frames, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const int32_t x = static_cast<int32_t>(8000 * std::sin(0.003 * i * (c + 2))) + static_cast<int32_t>(rng() % 200) - 100;
      PutLE(v, static_cast<uint32_t>(x), 2);
    }
  return v;
}

using Configure = std::function<void(AlsEncoder&)>;

std::vector<uint8_t> EncodeWhole(const std::vector<uint8_t>& wav, const Configure& configure) {
  const std::string in = TempPath("whole.wav"), als = TempPath("whole.als");
  AlsEncoder e;
  AnalyseInto(e, wav, in);
  configure(e);
  EXPECT_EQ(e.OpenOutput(als.c_str(), false, false), 0);
  EXPECT_EQ(e.EncodeFile(), 0);
  EXPECT_EQ(e.CloseFiles(), 0);
  return ReadFile(als);
}

// Reads `ahead` frames before coding any, codes each job with a FrameEncoder
// of its own and the jobs of each window in reverse order, writes in order.
// With `handOn` (streams whose tools carry state from frame to frame) the
// jobs are coded in order instead, each taking over the state of the job
// before.
std::vector<uint8_t> EncodeInStages(const std::vector<uint8_t>& wav, const Configure& configure, size_t ahead,
                                    bool handOn = false) {
  const std::string in = TempPath("stages.wav"), als = TempPath("stages.als");
  AlsEncoder e;
  AnalyseInto(e, wav, in);
  configure(e);
  EXPECT_EQ(e.OpenOutput(als.c_str(), false, false), 0);
  const int64_t frames = e.WriteHeader();
  EXPECT_GT(frames, 0);
  std::vector<FrameJob> jobs(ahead);
  std::vector<std::unique_ptr<FrameEncoder>> coders;
  for (size_t i = 0; i < ahead; ++i) {
    EXPECT_TRUE(e.InitFrameJob(jobs[i]));
    coders.emplace_back(new FrameEncoder);
    EXPECT_TRUE(e.InitFrameEncoder(*coders.back()));
  }
  for (int64_t f = 0; f < frames; f += static_cast<int64_t>(ahead)) {
    const size_t window = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(ahead), frames - f));
    for (size_t i = 0; i < window; ++i) EXPECT_EQ(e.ReadFrame(jobs[i]), 0);
    if (handOn) {
      for (size_t i = 0; i < window; ++i) {
        if (f + static_cast<int64_t>(i) > 0) jobs[i].TakeCarriedState(jobs[(i + ahead - 1) % ahead]);
        EXPECT_EQ(coders[i]->Code(jobs[i]), 0);
      }
    } else {
      for (size_t i = window; i-- > 0;) EXPECT_EQ(coders[i]->Code(jobs[i]), 0);
    }
    for (size_t i = 0; i < window; ++i) EXPECT_EQ(e.WriteFrame(jobs[i]), 0);
  }
  EXPECT_GE(e.FinishEncoding(), 0);
  EXPECT_EQ(e.CloseFiles(), 0);
  return ReadFile(als);
}

TEST(FrameStages, ApartTheyGiveTheStreamOfTheWholeLoop) {
  const struct {
    const char* what;
    int channels, frames;
    Configure configure;
  } cases[] = {
      {"stereo -g3 -n1024", 2, 9000, [](AlsEncoder& e) { e.SetBlockSwitching(3); e.SetFrameLength(1024); }},
      {"random access, unit sizes in the frames", 2, 11000,
       [](AlsEncoder& e) { e.SetFrameLength(1024); e.SetRandomAccess(1); }},
      {"random access, unit sizes in the header", 3, 11000,
       [](AlsEncoder& e) { e.SetFrameLength(512); e.SetRandomAccess(-1); e.SetRaLocation(1); }},
      {"order 1023 over frames of 256", 2, 6000,
       [](AlsEncoder& e) { e.SetFrameLength(256); e.SetMaxOrder(1023); e.SetAdaptiveOrder(1); }},
      {"4 channels rearranged, -b", 4, 5000,
       [](AlsEncoder& e) { const int32_t m[] = {3, 1, 4, 2}; e.SetChannelOrder(4, m); e.SetBgmc(1); }},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> wav = Wave(c.channels, 44100, 16, Audio(c.channels, c.frames, 7), Ramp(9));
    const std::vector<uint8_t> whole = EncodeWhole(wav, c.configure);
    for (size_t ahead : {1u, 3u, 4u})
      EXPECT_EQ(EncodeInStages(wav, c.configure, ahead), whole) << c.what << ", " << ahead << " frames ahead";
  }
}

// Float input: the read stage splits each frame (its float state runs from
// frame to frame), so jobs read ahead and coded in any order still give the
// stream of the whole loop, with random access and in every -f mode.
TEST(FrameStages, FloatFramesApartGiveTheStreamOfTheWholeLoop) {
  const std::vector<uint8_t> wav = FloatWave(7000);
  for (int f : {1, 3, 5, 7}) {
    const Configure configure = [f](AlsEncoder& e) {
      e.SetAcf(f >> 1, 1.171875f);
      e.SetMlz(f & 1);
      e.SetFrameLength(1024);
      e.SetRandomAccess(1);
    };
    const std::vector<uint8_t> whole = EncodeWhole(wav, configure);
    for (size_t ahead : {1u, 3u})
      EXPECT_EQ(EncodeInStages(wav, configure, ahead), whole) << "-f" << f << ", " << ahead << " frames ahead";
  }
}

TEST(FrameStages, RlsLmsJobsHandTheirStateOn) {
  const struct {
    const char* what;
    int channels;
    Configure configure;
  } cases[] = {
      {"-z2 stereo", 2, [](AlsEncoder& e) { e.SetRlsLms(2); e.SetFrameLength(1024); }},
      {"-z3 -p 3 channels, random access", 3,
       [](AlsEncoder& e) { e.SetRlsLms(3); e.SetLtp(1); e.SetFrameLength(1024); e.SetRandomAccess(1); }},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> wav = Wave(c.channels, 44100, 16, Audio(c.channels, 9000, 11), Ramp(5));
    const std::vector<uint8_t> whole = EncodeWhole(wav, c.configure);
    for (size_t ahead : {1u, 3u})
      EXPECT_EQ(EncodeInStages(wav, c.configure, ahead, true), whole) << c.what << ", " << ahead << " frames ahead";
  }
}

TEST(FrameStages, FramesAreWrittenInOrderOnly) {
  const std::vector<uint8_t> wav = Wave(2, 44100, 16, Audio(2, 5000, 8));
  AlsEncoder e;
  AnalyseInto(e, wav, TempPath("order.wav"));
  e.SetFrameLength(1024);
  ASSERT_EQ(e.OpenOutput(TempPath("order.als").c_str(), false, false), 0);
  ASSERT_EQ(e.WriteHeader(), 5);
  FrameJob a, b;
  ASSERT_TRUE(e.InitFrameJob(a));
  ASSERT_TRUE(e.InitFrameJob(b));
  ASSERT_EQ(e.ReadFrame(a), 0);
  ASSERT_EQ(e.ReadFrame(b), 0);
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(b.index, 1);
  ASSERT_EQ(e.CodeFrame(b), 0);
  ASSERT_EQ(e.CodeFrame(a), 0);
  EXPECT_EQ(e.WriteFrame(b), 1);  // frame 0 has not been written
  EXPECT_EQ(e.WriteFrame(a), 0);
  EXPECT_EQ(e.WriteFrame(b), 0);
  EXPECT_EQ(e.WriteFrame(b), 1);  // once only
  e.CloseFiles();
}

TEST(FrameStages, NothingBeforeTheHeader) {
  AlsEncoder e;
  FrameJob job;
  FrameEncoder coder;
  EXPECT_FALSE(e.InitFrameJob(job));
  EXPECT_FALSE(e.InitFrameEncoder(coder));
  EXPECT_EQ(e.ReadFrame(job), 1);
  EXPECT_EQ(e.WriteFrame(job), 1);
}

}  // namespace
