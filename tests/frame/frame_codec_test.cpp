// Frame coder round trips: frames coded by FrameEncoder must come back bit for
// bit from FrameDecoder, for every combination of the coding choices that
// change the syntax.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/block_info.h"
#include "frame/block_syntax.h"
#include "frame/frame_decoder.h"
#include "frame/frame_encoder.h"
#include "frame/rebuild_gate.h"
#include "tools/rlslms_tables.h"

#include "frame_codec_support.h"

namespace {

using namespace frame_test;

void RoundTrip(const Setup& t) {
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  const auto x = MakeSignal(t.signal, t.channels, t.samples, t.bits, 1234);
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  ExpectDecodes(cfg, t, CodeInOrder(cfg, t, jobs), x);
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

// A gate for the test's rebuilding threads: counts they yield on.
class YieldGate : public RebuildGate {
 public:
  explicit YieldGate(int workers) : counts_(new std::atomic<int64_t>[static_cast<size_t>(workers)]) {
    for (int w = 0; w < workers; ++w) counts_[w] = 0;
  }
  bool Reach(int worker, int64_t steps) override {
    while (counts_[worker].load(std::memory_order_acquire) < steps) std::this_thread::yield();
    return true;
  }
  void Advance(int worker, int64_t steps) override { counts_[worker].store(steps, std::memory_order_release); }

 private:
  std::unique_ptr<std::atomic<int64_t>[]> counts_;
};

// Staged decoding with the rebuilding shared out to 1 .. channels + 1
// workers on threads of their own gives the samples, the predictors made by
// the parse or by the rebuilding: frames are parsed a batch at a time (as
// many as may be in flight), then each worker rebuilds its shares of the
// batch in order while the others run theirs.
void SharedRebuildGivesTheSamples(const Setup& t) {
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  constexpr int kSets = 5;
  ASSERT_TRUE(FrameDecoder::CanStage(cfg, kSets)) << t.name;
  const auto x = MakeSignal(t.signal, t.channels, t.samples, t.bits, 77);
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  const std::vector<uint8_t> stream = CodeInOrder(cfg, t, jobs);
  const int64_t frames = static_cast<int64_t>(jobs.size());
  for (int workers = 1; workers <= t.channels + 1; ++workers) {
    StreamFile file(std::string("staged_") + t.name + ".bin", stream);
    ASSERT_TRUE(file.Opened());
    FrameDecoder dec;
    ASSERT_TRUE(dec.Init(cfg, kSets, workers));
    const int shares = dec.RebuildWorkerCount();
    ASSERT_EQ(shares, std::min(workers, t.channels));
    YieldGate gate(shares);
    for (int64_t first = 0; first < frames; first += kSets - 1) {
      const int64_t end = std::min<int64_t>(frames, first + kSets - 1);
      for (int64_t f = first; f < end; ++f) {
        const bool ra = t.raDistance && f % t.raDistance == 0;
        // Every other frame's predictors made by its rebuilding.
        const bool predictors = (f + workers) % 2 == 0;
        ASSERT_EQ(dec.ParseFrame(file.Window(), jobs[static_cast<size_t>(f)].n, ra, f, predictors), 0)
            << t.name << " " << f;
      }
      std::vector<std::thread> threads;
      for (int w = 0; w < shares; ++w)
        threads.emplace_back([&, w] {
          for (int64_t f = first; f < end; ++f) dec.RebuildShare(f, w, gate);
        });
      for (std::thread& th : threads) th.join();
      for (int64_t f = first; f < end; ++f)
        for (int c = 0; c < t.channels; ++c) {
          const int32_t* y = dec.StagedData(f, c);
          for (int i = 0; i < jobs[static_cast<size_t>(f)].n; ++i)
            ASSERT_EQ(y[i], x[c][f * t.frameLength + i])
                << t.name << ", " << workers << " workers, frame " << f << " channel " << c << " sample " << i;
        }
    }
  }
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
    // name            ch bits  N0   g  ord  adapt  bgmc   lsb    joint  ra sig          samples z ltp  rate   groups
    {"ltp",             2, 16, 4096, 3, 10, false, false, false, true,  0, kPeriodic,   20000, 0, true},
    {"ltp_ra_bgmc",     2, 24, 2048, 2, 20, true,  true,  false, true,  2, kPeriodic,   9000,  0, true},
    {"ltp_lsb_96k",     1, 24, 4096, 1, 10, true,  false, true,  true,  0, kLowBits,    9000,  0, true, 96000},
    {"ltp_o2_192k",     2, 16, 4096, 0,  2, false, false, false, true,  1, kPeriodic,   9000,  0, true, 192000},
    {"ltp_o0",          1, 16, 1024, 1,  0, false, false, false, true,  0, kPeriodic,   3000,  0, true},
    {"mcc2",            2, 16, 2048, 2, 10, false, false, false, false, 0, kCorrelated, 9000,  0, false, 44100, 1},
    {"two_methods2",    2, 16, 2048, 2, 10, false, false, false, true,  0, kCorrelated, 9000,  0, false, 44100, 1},
    {"two_methods3",    3, 16, 1024, 1, 10, true,  false, false, true,  3, kMusic,      5000,  0, false, 44100, 1},
    {"mcc4_groups2",    4, 24, 2048, 3, 20, true,  true,  false, false, 1, kCorrelated, 9000,  0, true, 44100, 2},
    {"mcc6_groups2",    6, 24, 2048, 4, 20, true,  false, false, false, 0, kCorrelated, 9000,  0, true, 44100, 2},
    {"two_methods6",    6, 16, 2048, 2, 10, false, false, false, true,  2, kCorrelated, 9000,  0, true, 44100, 3},
    {"two_methods8",    8, 16, 1024, 3, 10, true,  true,  false, true,  1, kCorrelated, 5000,  0, true, 44100, 1},
    {"mcc8_groups4",    8, 16, 1024, 5, 10, true,  false, false, false, 0, kCorrelated, 5000,  0, false, 44100, 4},
    {"mcc_96k",         3, 24, 4096, 2, 10, false, false, false, false, 0, kCorrelated, 9000,  0, true, 96000, 1},
    {"mcc_192k",        2, 24, 4096, 1, 10, false, false, false, true,  0, kCorrelated, 9000,  0, true, 192000, 1},
    {"mcc_silence",     3, 16, 2048, 3, 10, false, false, false, true,  0, kSilence,    5000,  0, true, 44100, 1},
    {"mcc_dc",          4, 16, 2048, 3, 10, false, false, false, false, 0, kDc,         5000,  0, true, 44100, 2},
    {"mcc_full32",      2, 32, 512,  0, 10, false, false, false, true,  0, kSquare,     3000,  0, true, 44100, 1},
    {"mcc_noise32",     3, 32, 1024, 2, 12, true,  false, false, false, 0, kNoise,      3000,  0, true, 44100, 1},
    {"mcc_lsb",         2, 24, 2048, 2, 10, true,  false, true,  true,  0, kLowBits,    6000,  0, true, 44100, 1},
    {"mcc_order0",      2, 16, 1024, 0,  0, false, false, false, false, 0, kCorrelated, 3000,  0, true, 44100, 1},
    {"mcc_one_sample",  2, 16, 2048, 5, 10, true,  false, false, true,  1, kCorrelated, 1,     0, true, 44100, 1},
    {"mcc_n32",         3, 16, 32,   0, 10, false, false, false, true,  2, kCorrelated, 1000,  0, true, 44100, 1},
};

INSTANTIATE_TEST_SUITE_P(Setups, FrameCodec, ::testing::ValuesIn(kSetups),
                         [](const ::testing::TestParamInfo<Setup>& i) { return std::string(i.param.name); });

// The setups that can be staged: all but multi-channel coding.
std::vector<Setup> StagedSetups() {
  std::vector<Setup> v;
  for (const Setup& t : kSetups)
    if (t.groups == 0) v.push_back(t);
  return v;
}

class StagedFrameCodec : public ::testing::TestWithParam<Setup> {};

TEST_P(StagedFrameCodec, RebuildSharedOnThreadsGivesTheSamples) { SharedRebuildGivesTheSamples(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Setups, StagedFrameCodec, ::testing::ValuesIn(StagedSetups()),
                         [](const ::testing::TestParamInfo<Setup>& i) { return std::string(i.param.name); });

// RLS-LMS streams carry the cascades from frame to frame in the jobs, so
// their jobs are coded in order; only a random-access frame starts afresh.
class RlsLmsFrameCodec : public ::testing::TestWithParam<Setup> {};

// Each random-access unit coded on its own, its first job with fresh state,
// gives the bytes of coding the whole stream in order.
void UnitsCodeApart(const Setup& t) {
  if (t.raDistance == 0) return;
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  const auto x = MakeSignal(t.signal, t.channels, t.samples, t.bits, 77);
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  const std::vector<uint8_t> whole = CodeInOrder(cfg, t, jobs);
  std::vector<FrameJob> fresh = ReadJobs(cfg, t, x);
  std::vector<uint8_t> apart;
  for (size_t first = 0; first < fresh.size(); first += static_cast<size_t>(t.raDistance)) {
    FrameEncoder enc;
    ASSERT_TRUE(enc.Init(cfg, OptionsFor(t)));
    for (size_t f = first; f < std::min(fresh.size(), first + t.raDistance); ++f) {
      if (f > first) fresh[f].TakeCarriedState(fresh[f - 1]);
      ASSERT_EQ(enc.Code(fresh[f]), 0);
      apart.insert(apart.end(), fresh[f].bytes.begin(), fresh[f].bytes.end());
    }
  }
  EXPECT_EQ(apart, whole) << t.name;
}

TEST_P(RlsLmsFrameCodec, RoundTripIsExact) { RoundTrip(GetParam()); }
TEST_P(RlsLmsFrameCodec, RandomAccessUnitsCodeApart) { UnitsCodeApart(GetParam()); }

const Setup kRlsLmsSetups[] = {
    // name               ch bits  N0   g  ord  adapt  bgmc   lsb    joint  ra sig          samples  z  ltp    rate
    {"z1_mono16",          1, 16, 2048, 0, 10, false, false, false, true,  0, kMusic,      10000,  1},
    {"z2_stereo16",        2, 16, 2048, 0, 10, false, false, false, true,  0, kMusic,      10000,  2},
    {"z3_stereo16_ra3",    2, 16, 1024, 0, 10, false, false, false, true,  3, kMusic,      9000,   3},
    {"z4_noise",           2, 16, 2048, 0, 10, false, false, false, true,  0, kNoise,      6000,   4},
    {"z5_acts_as_z4",      2, 16, 2048, 0, 10, false, false, false, true,  1, kMusic,      5000,   5},
    {"z1_twins",           2, 16, 1024, 0, 10, false, false, false, true,  0, kTwins,      5000,   1},
    {"z2_independent",     2, 16, 2048, 0, 10, false, false, false, false, 0, kMusic,      6000,   2},
    {"z2_three24_ra1_ltp", 3, 24, 2048, 0, 10, false, false, false, true,  1, kMusic,      9000,   2, true},
    {"z3_bgmc_ra2_ltp",    2, 16, 4096, 0, 10, true,  true,  false, true,  2, kMusic,      20000,  3, true},
    {"z3_96k",             2, 24, 4096, 0, 10, false, false, false, true,  0, kMusic,      9000,   3, false, 96000},
    {"z3_192k_ltp",        2, 24, 4096, 0, 10, false, false, false, true,  2, kMusic,      9000,   3, true,  192000},
    {"z3_384k",            1, 16, 4096, 0, 10, false, false, false, true,  0, kMusic,      9000,   3, false, 384000},
    {"z1_white_fallback",  2, 16, 2048, 0, 10, false, false, false, true,  0, kWhite,      6000,   1},
    {"z2_white_first",     3, 16, 2048, 0, 10, false, false, false, true,  0, kWhiteFirst, 8000,   2, true},
    {"z4_white_ra1",       1,  8, 1024, 0, 10, false, false, false, true,  1, kWhite,      4000,   4},
    {"z1_silence",         2, 16, 2048, 0, 10, false, false, false, true,  0, kSilence,    5000,   1},
    {"z2_dc_three",        3, 16, 2048, 0, 10, false, false, false, true,  2, kDc,         5000,   2},
    {"z2_three8",          3,  8, 1024, 0, 10, false, false, false, true,  0, kMusic,      5000,   2},
    {"z4_square32",        2, 32, 512,  0, 10, false, false, false, true,  0, kSquare,     3000,   4},
    {"z3_noise32_ra1",     2, 32, 1024, 0, 10, false, true,  false, true,  1, kNoise,      3000,   3},
    {"z2_g5_adaptive",     2, 16, 4096, 5, 1023, true, false, true,  true,  0, kMusic,      9000,   2},
    {"z2_n32_ra2",         2, 16, 32,   0, 10, false, false, false, true,  2, kMusic,      1000,   2, true},
    {"z1_one_sample",      2, 16, 2048, 0, 10, false, false, false, true,  1, kMusic,      1,      1},
    {"z2_two_samples",     1, 16, 2048, 0, 10, false, false, false, true,  1, kNoise,      2,      2, true},
};

INSTANTIATE_TEST_SUITE_P(Setups, RlsLmsFrameCodec, ::testing::ValuesIn(kRlsLmsSetups),
                         [](const ::testing::TestParamInfo<Setup>& i) { return std::string(i.param.name); });

// What each block of an RLS-LMS stream carries, frame by frame.
struct BlockSummary {
  uint8_t extensionFlags;
  bool ltp;
  RlsLmsParams params;  // the set after the block
};

std::vector<std::vector<BlockSummary>> WalkBlocks(const FrameConfig& cfg, const Setup& t,
                                                  const std::vector<uint8_t>& stream) {
  std::vector<std::vector<BlockSummary>> frames;
  BlockInfo info;
  info.Allocate(cfg.maxOrder, cfg.bufferLength);
  size_t pos = 0;
  for (int64_t f = 0; pos < stream.size(); ++f) {
    const int n = static_cast<int>(std::min<int64_t>(t.frameLength, t.samples - f * t.frameLength));
    frames.emplace_back();
    for (int c = 0; c < t.channels; ++c) {
      bool overrun = false;
      BlockFault fault = BlockFault::kNone;
      pos += ParseBlock(cfg, stream.data() + pos, stream.size() - pos, n, t.raDistance && f % t.raDistance == 0,
                        info, overrun, fault);
      EXPECT_FALSE(overrun);
      EXPECT_EQ(fault, BlockFault::kNone);
      frames.back().push_back({info.rlsLms.extensionPresent ? info.rlsLms.extensionFlags : uint8_t{0},
                               info.blockType == kBlockNormal && info.ltp.ltpEnabled != 0, info.rlsLmsParams});
    }
  }
  return frames;
}

// A pair whose first frame is white noise falls back: both its blocks are
// written again with flags 7 and the fallback set, the third channel's block
// too carries flags 7 (the set and the reset hold for the rest of the frame),
// and the next frame resets and sends the table's set again, as a
// random-access frame does; the frame after that sends nothing.
TEST(RlsLmsFrames, FallbackResendsTheSetInTheNextFrame) {
  const frame_test::Setup t = {"fallback", 3, 16, 2048, 0, 10, false, false, false, true, 0, kMusic, 4 * 2048, 2, true};
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  auto x = MakeSignal(kMusic, t.channels, t.samples, t.bits, 3);
  const auto white = MakeSignal(kWhite, 2, t.frameLength, t.bits, 4);
  for (int c = 0; c < 2; ++c) std::copy(white[c].begin(), white[c].end(), x[c].begin());
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  const std::vector<uint8_t> stream = CodeInOrder(cfg, t, jobs);
  ExpectDecodes(cfg, t, stream, x);

  const auto frames = WalkBlocks(cfg, t, stream);
  ASSERT_EQ(frames.size(), 4u);
  const uint8_t want[4][3] = {{7, 7, 7}, {7, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  const RlsLmsParams& table = RlsLmsModeTable[0][1];
  for (size_t f = 0; f < 4; ++f)
    for (size_t b = 0; b < 3; ++b) {
      EXPECT_EQ(frames[f][b].extensionFlags, want[f][b]) << "frame " << f << " block " << b;
      // Without an RLS stage no forgetting factors are sent (none are used).
      RlsLmsParams got = frames[f][b].params;
      const RlsLmsParams& sent = f == 0 ? RlsLmsFallbackParams : table;
      if (sent.RlsOrder() == 0) {
        got.lambdaRa = sent.lambdaRa;
        got.lambdaNormal = sent.lambdaNormal;
      }
      EXPECT_TRUE(got == sent) << "frame " << f << " block " << b;
    }
}

// Modes above 4 code as mode 4, negative modes (-z with a negative value
// still switches RLS-LMS on) as mode 1.
TEST(RlsLmsFrames, ModesOutsideTheTableCodeAsTheNearestMode) {
  frame_test::Setup t = {"modes", 2, 16, 2048, 0, 10, false, false, false, true, 2, kMusic, 3 * 2048, 1};
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  const auto x = MakeSignal(t.signal, t.channels, t.samples, t.bits, 6);
  auto code = [&](int mode) {
    t.rlsMode = mode;
    std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
    return CodeInOrder(cfg, t, jobs);
  };
  const std::vector<uint8_t> four = code(4), one = code(1);
  EXPECT_NE(four, one);
  for (int mode : {5, 9, 32767}) EXPECT_EQ(code(mode), four) << mode;
  for (int mode : {-1, -32768}) EXPECT_EQ(code(mode), one) << mode;
}

// With -p the trial after the cascade keeps long-term prediction where the
// residual still has periodic structure.
TEST(RlsLmsFrames, LongTermPredictionIsTriedOnTheResidual) {
  const frame_test::Setup t = {"ltp", 2, 16, 4096, 0, 10, false, false, false, true, 0, kSquare, 6 * 4096, 1, true};
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  const auto x = MakeSignal(t.signal, t.channels, t.samples, t.bits, 5);
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  const std::vector<uint8_t> stream = CodeInOrder(cfg, t, jobs);
  ExpectDecodes(cfg, t, stream, x);
  int kept = 0;
  for (const auto& frame : WalkBlocks(cfg, t, stream))
    for (const BlockSummary& b : frame) kept += b.ltp;
  EXPECT_GT(kept, 0);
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
