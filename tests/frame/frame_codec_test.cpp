// Frame coder round trips: frames coded by FrameEncoder must come back bit for
// bit from FrameDecoder, for every combination of the coding choices that
// change the syntax.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "frame/frame_decoder.h"
#include "frame/frame_encoder.h"

#include "frame_codec_support.h"

namespace {

using namespace frame_test;

void RoundTrip(const Setup& t) {
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  const EncoderOptions options = OptionsFor(t);

  const auto x = MakeSignal(t.signal, t.channels, t.samples, t.bits, 1234);
  FrameEncoder enc;
  ASSERT_TRUE(enc.Init(cfg, options));
  std::vector<uint8_t> stream;
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  const int64_t frames = static_cast<int64_t>(jobs.size());
  for (FrameJob& job : jobs) {
    ASSERT_EQ(enc.Code(job), 0);
    stream.insert(stream.end(), job.bytes.begin(), job.bytes.end());
  }

  StreamFile file(std::string("frame_codec_") + t.name + ".bin", stream);
  ASSERT_TRUE(file.Opened());
  InputWindow& win = file.Window();
  FrameDecoder dec;
  ASSERT_TRUE(dec.Init(cfg));
  for (int64_t f = 0; f < frames; ++f) {
    const int n = static_cast<int>(std::min<int64_t>(t.frameLength, t.samples - f * t.frameLength));
    const bool ra = t.raDistance && f % t.raDistance == 0;
    ASSERT_EQ(dec.DecodeFrame(win, n, ra), 0);
    for (int c = 0; c < t.channels; ++c) {
      const int32_t* y = dec.ChannelData(c);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(y[i], x[c][f * t.frameLength + i])
            << t.name << " frame " << f << " channel " << c << " sample " << i;
    }
  }
  EXPECT_EQ(win.Tell(), static_cast<int64_t>(stream.size())) << t.name << ": decoder ended elsewhere";
}

// A job holds everything its frame's coding depends on: coding the jobs in
// reverse order, or all at once on three threads with a FrameEncoder each,
// gives the bytes of coding them one after the other.
void JobsAreIndependent(const Setup& t) {
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  const EncoderOptions options = OptionsFor(t);
  const auto x = MakeSignal(t.signal, t.channels, t.samples, t.bits, 99);
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  std::vector<std::vector<uint8_t>> inOrder;
  FrameEncoder first;
  ASSERT_TRUE(first.Init(cfg, options));
  for (FrameJob& job : jobs) {
    ASSERT_EQ(first.Code(job), 0);
    inOrder.push_back(job.bytes);
  }

  FrameEncoder second;
  ASSERT_TRUE(second.Init(cfg, options));
  for (size_t i = jobs.size(); i-- > 0;) {
    ASSERT_EQ(second.Code(jobs[i]), 0);
    EXPECT_EQ(jobs[i].bytes, inOrder[i]) << t.name << ": frame " << i << " coded in reverse order";
  }

  constexpr int kThreads = 3;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      FrameEncoder coder;
      if (!coder.Init(cfg, options)) {
        failures[w] = 1;
        return;
      }
      for (size_t i = w; i < jobs.size(); i += kThreads) failures[w] |= coder.Code(jobs[i]);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int w = 0; w < kThreads; ++w) EXPECT_EQ(failures[w], 0) << t.name << ": thread " << w;
  for (size_t i = 0; i < jobs.size(); ++i)
    EXPECT_EQ(jobs[i].bytes, inOrder[i]) << t.name << ": frame " << i << " coded on " << kThreads << " threads";
}

class FrameCodec : public ::testing::TestWithParam<Setup> {};

TEST_P(FrameCodec, RoundTripIsExact) { RoundTrip(GetParam()); }
TEST_P(FrameCodec, JobsCodeTheSameInAnyOrderAndAtOnce) { JobsAreIndependent(GetParam()); }

const Setup kSetups[] = {
    // name            ch bits  N0   g  ord  adapt  bgmc   lsb    joint  ra sig       samples
    {"mono16",          1, 16, 2048, 0, 10, false, false, false, true,  0, kMusic,   10000},
    {"stereo16",        2, 16, 2048, 0, 10, false, false, false, true,  0, kMusic,   10000},
    {"stereo16_g5",     2, 16, 4096, 5, 10, false, false, false, true,  0, kMusic,   20000},
    {"stereo16_g3a",    2, 16, 2048, 3, 32, true,  false, false, true,  0, kNoise,   9000},
    {"indep",           2, 16, 2048, 2, 10, false, false, false, false, 0, kMusic,   5000},
    {"twins",           2, 16, 1024, 1, 10, false, false, false, true,  0, kTwins,   5000},
    {"three8",          3,  8, 1024, 1,  4, false, false, false, true,  0, kMusic,   5000},
    {"six24",           6, 24, 2048, 4, 20, true,  false, false, true,  0, kMusic,   9000},
    {"eight32",         8, 32, 1024, 2, 12, true,  false, false, true,  0, kNoise,   3000},
    {"full32",          2, 32, 512,  0, 10, false, false, false, true,  0, kSquare,  3000},
    {"order0",          2, 16, 1024, 0,  0, false, false, false, true,  0, kMusic,   3000},
    {"order1",          1, 16, 1024, 0,  1, false, false, false, true,  0, kMusic,   3000},
    {"order1023",       2, 16, 8192, 2, 1023, true, false, false, true, 0, kMusic,   20000},
    {"order1023fixed",  1, 16, 2048, 0, 1023, false, false, false, true, 0, kMusic,  5000},
    {"ra1",             2, 16, 1024, 3, 10, true,  false, false, true,  1, kMusic,   5000},
    {"ra3",             2, 24, 1024, 0, 30, false, false, false, true,  3, kNoise,   9000},
    {"lsb",             2, 24, 2048, 2, 10, true,  false, true,  true,  0, kLowBits, 6000},
    {"silence",         2, 16, 2048, 3, 10, false, false, false, true,  0, kSilence, 5000},
    {"dc",              2, 16, 2048, 3, 10, false, false, false, true,  0, kDc,      5000},
    {"n32",             2, 16, 32,   0, 10, false, false, false, true,  2, kMusic,   1000},
    {"history4frames",  2, 16, 32,   1, 100, false, false, false, true, 0, kMusic,   1000},
    {"one_sample",      2, 16, 2048, 5, 10, true,  false, false, true,  1, kMusic,   1},
    {"two_samples",     1, 16, 2048, 0, 10, false, false, false, true,  1, kNoise,   2},
    {"bgmc",            2, 16, 4096, 3, 10, true,  true,  false, true,  0, kMusic,   20000},
    {"bgmc24ra",        2, 24, 4096, 5, 30, true,  true,  true,  true,  2, kNoise,   20000},
    {"bgmc8",           1,  8, 1024, 1, 10, false, true,  false, true,  0, kSquare,  5000},
    // Long-term prediction (ltp), multi-channel coding in groups (joint:
    // the two methods mode), both, at the rates that widen their fields.
    // name            ch bits  N0   g  ord  adapt  bgmc   lsb    joint  ra sig         samples ltp  groups rate
    {"ltp",             2, 16, 4096, 3, 10, false, false, false, true,  0, kPeriodic, 20000, true},
    {"ltp_ra_bgmc",     2, 24, 2048, 2, 20, true,  true,  false, true,  2, kPeriodic, 9000,  true},
    {"ltp_lsb_96k",     1, 24, 4096, 1, 10, true,  false, true,  true,  0, kLowBits,  9000,  true, 0, 96000},
    {"ltp_o2_192k",     2, 16, 4096, 0,  2, false, false, false, true,  1, kPeriodic, 9000,  true, 0, 192000},
    {"ltp_o0",          1, 16, 1024, 1,  0, false, false, false, true,  0, kPeriodic, 3000,  true},
    {"mcc2",            2, 16, 2048, 2, 10, false, false, false, false, 0, kCorrelated, 9000, false, 1},
    {"two_methods2",    2, 16, 2048, 2, 10, false, false, false, true,  0, kCorrelated, 9000, false, 1},
    {"two_methods3",    3, 16, 1024, 1, 10, true,  false, false, true,  3, kMusic,    5000,  false, 1},
    {"mcc4_groups2",    4, 24, 2048, 3, 20, true,  true,  false, false, 1, kCorrelated, 9000, true, 2},
    {"mcc6_groups2",    6, 24, 2048, 4, 20, true,  false, false, false, 0, kCorrelated, 9000, true, 2},
    {"two_methods6",    6, 16, 2048, 2, 10, false, false, false, true,  2, kCorrelated, 9000, true, 3},
    {"two_methods8",    8, 16, 1024, 3, 10, true,  true,  false, true,  1, kCorrelated, 5000, true, 1},
    {"mcc8_groups4",    8, 16, 1024, 5, 10, true,  false, false, false, 0, kCorrelated, 5000, false, 4},
    {"mcc_96k",         3, 24, 4096, 2, 10, false, false, false, false, 0, kCorrelated, 9000, true, 1, 96000},
    {"mcc_192k",        2, 24, 4096, 1, 10, false, false, false, true,  0, kCorrelated, 9000, true, 1, 192000},
    {"mcc_silence",     3, 16, 2048, 3, 10, false, false, false, true,  0, kSilence,  5000,  true, 1},
    {"mcc_dc",          4, 16, 2048, 3, 10, false, false, false, false, 0, kDc,       5000,  true, 2},
    {"mcc_full32",      2, 32, 512,  0, 10, false, false, false, true,  0, kSquare,   3000,  true, 1},
    {"mcc_noise32",     3, 32, 1024, 2, 12, true,  false, false, false, 0, kNoise,    3000,  true, 1},
    {"mcc_lsb",         2, 24, 2048, 2, 10, true,  false, true,  true,  0, kLowBits,  6000,  true, 1},
    {"mcc_order0",      2, 16, 1024, 0,  0, false, false, false, false, 0, kCorrelated, 3000, true, 1},
    {"mcc_one_sample",  2, 16, 2048, 5, 10, true,  false, false, true,  1, kCorrelated, 1,   true, 1},
    {"mcc_n32",         3, 16, 32,   0, 10, false, false, false, true,  2, kCorrelated, 1000, true, 1},
};

INSTANTIATE_TEST_SUITE_P(Setups, FrameCodec, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<Setup>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A stream whose frames need a layout that is not built yet is refused by
// both coders, never coded or read in another layout.
TEST(FrameCodec, LayoutsNotBuiltAreRefused) {
  const struct {
    bool joint, mc, rls;
    const char* what;
  } cases[] = {
      {true, false, true, "RLS-LMS"},
  };
  for (const auto& c : cases) {
    StreamHeader h;
    h.channels = 2;
    h.frameLength = 256;
    h.maxOrder = 10;
    h.jointStereo = c.joint;
    h.mcCoding = c.mc;
    h.rlsLms = c.rls;
    const FrameConfig cfg = FrameConfigFromHeader(h, 256);
    FrameEncoder enc;
    ASSERT_TRUE(enc.Init(cfg, EncoderOptions()));
    FrameJob job;
    ASSERT_TRUE(job.Allocate(cfg));
    job.n = 256;
    job.raFrame = true;
    EXPECT_NE(enc.Code(job), 0) << c.what;

    std::vector<uint8_t> frame(64, 0);
    frame[0] = 1;  // a js_switch byte that asks for the multi-channel layout
    StreamFile file("frame_codec_refused.bin", frame);
    ASSERT_TRUE(file.Opened());
    FrameDecoder dec;
    ASSERT_TRUE(dec.Init(cfg));
    EXPECT_NE(dec.DecodeFrame(file.Window(), 256, true), 0) << c.what;
  }
}

}  // namespace

namespace {

// The read stage's history: the last maxOrder samples before the end of the
// frame just read, reaching into older frames when frames are shorter.
TEST(SampleHistory, ReachesBackOverShortFrames) {
  StreamHeader h;
  h.channels = 2;
  h.frameLength = 3;
  h.maxOrder = 5;
  const FrameConfig cfg = FrameConfigFromHeader(h, 100);
  SampleHistory history;
  ASSERT_TRUE(history.Allocate(cfg));
  FrameJob job;
  ASSERT_TRUE(job.Allocate(cfg));
  int32_t next = 1;
  for (int f = 0; f < 3; ++f) {
    history.CopyTo(job);
    job.n = f == 2 ? 2 : 3;
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < job.n; ++i) job.Channel(c)[i] = (c ? -1 : 1) * next + (c ? 0 : i);
    if (f == 0) {
      for (int c = 0; c < 2; ++c)
        for (int i = -5; i < 0; ++i) EXPECT_EQ(job.Channel(c)[i], 0) << "before the first frame";
    }
    history.TakeFrom(job);
    next += 10;
  }
  // Frames: channel 0 = {1, 2, 3}, {11, 12, 13}, {21, 22}; channel 1 =
  // {-1, -1, -1}, {-11, -11, -11}, {-21, -21}.
  history.CopyTo(job);
  const int32_t want0[5] = {11, 12, 13, 21, 22};
  const int32_t want1[5] = {-11, -11, -11, -21, -21};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(job.Channel(0)[i - 5], want0[i]) << i;
    EXPECT_EQ(job.Channel(1)[i - 5], want1[i]) << i;
  }
}

}  // namespace
