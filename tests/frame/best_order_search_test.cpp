// The --best block search: streams whose blocks chose their orders and
// windows by coded size decode to the samples, and are never larger than the
// analysis' own choice where the blocks are sized alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/best_order_search.h"
#include "frame_codec_support.h"

using namespace frame_test;

namespace {

std::vector<uint8_t> Code(frame_test::Setup t, const std::vector<std::vector<int32_t>>& x, bool search) {
  t.orderSearch = search;
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  return CodeInOrder(cfg, t, jobs);
}

class OrderSearch : public ::testing::TestWithParam<Setup> {};

TEST_P(OrderSearch, DecodesAndIsNeverLarger) {
  const frame_test::Setup& t = GetParam();
  const auto x = MakeSignal(t.signal, t.channels, t.samples, t.bits, 7);
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  const std::vector<uint8_t> searched = Code(t, x, true);
  ExpectDecodes(cfg, t, searched, x);
  // With multi-channel coding a block's size also depends on the others'
  // residuals, so only the blocks sized alone promise this.
  if (t.groups == 0) {
    EXPECT_LE(searched.size(), Code(t, x, false).size()) << t.name;
  }
}

const Setup kSearchSetups[] = {
    // name            ch bits  N0   g  ord  adapt  bgmc   lsb    joint  ra sig          samples z ltp  rate   groups
    {"music_g3",        2, 16, 2048, 3, 32, true,  false, false, true,  0, kMusic,      9000},
    {"noise_g5_bgmc",   2, 24, 4096, 5, 1023, true, true, false, true,  0, kNoise,      9000},
    {"high_order",      1, 16, 8192, 2, 1023, true, false, false, true, 0, kMusic,      20000},
    {"ra_every_frame",  2, 16, 1024, 3, 10, true,  false, false, true,  1, kMusic,      5000},
    {"lsb",             2, 24, 2048, 2, 10, true,  false, true,  true,  0, kLowBits,    6000},
    {"silence_dc",      2, 16, 2048, 3, 10, true,  false, false, true,  0, kDc,         5000},
    {"short_frames",    2, 16, 32,   1, 100, true, false, false, true,  2, kMusic,      1000},
    {"one_sample",      2, 16, 2048, 5, 10, true,  false, false, true,  1, kMusic,      1},
    {"ltp_96k",         1, 24, 4096, 1, 10, true,  true,  true,  true,  0, kPeriodic,   9000,  0, true, 96000},
    {"two_methods",     2, 16, 2048, 2, 20, true,  true,  false, true,  2, kCorrelated, 9000,  0, true, 44100, 1},
    {"mcc6",            6, 24, 2048, 4, 20, true,  false, false, false, 0, kCorrelated, 9000,  0, true, 44100, 2},
};

INSTANTIATE_TEST_SUITE_P(Setups, OrderSearch, ::testing::ValuesIn(kSearchSetups),
                         [](const ::testing::TestParamInfo<Setup>& i) { return std::string(i.param.name); });

TEST(OrderCandidates, AreDistinctAscendingWithinTheLimitAndLeaveTheChoiceOut) {
  const struct {
    int chosen, limit;
  } cases[] = {{0, 1}, {1, 1}, {10, 10}, {10, 1023}, {3, 4}, {600, 1023}, {0, 1023}, {32, 32}};
  for (const auto& c : cases) {
    int out[kMaxOrderCandidates];
    const int n = OrderCandidates(c.chosen, c.limit, out);
    ASSERT_LE(n, kMaxOrderCandidates);
    for (int i = 0; i < n; ++i) {
      EXPECT_GE(out[i], 1) << c.chosen << "/" << c.limit;
      EXPECT_LE(out[i], c.limit) << c.chosen << "/" << c.limit;
      EXPECT_NE(out[i], c.chosen) << c.chosen << "/" << c.limit;
      if (i > 0) {
        EXPECT_LT(out[i - 1], out[i]) << c.chosen << "/" << c.limit;
      }
    }
    if (c.limit > 1 && c.chosen != c.limit) {
      ASSERT_GT(n, 0);
      EXPECT_EQ(out[n - 1], c.limit) << "the highest order is tried";
    }
  }
}

}  // namespace
