#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/predict_signals.h"
#include "frame/block_analysis.h"
#include "frame/frame_layout.h"
#include "frame/order_plan.h"

namespace {

using predict_test::ArSignal;
using predict_test::PolePairs;
using predict_test::RandomSignal;

constexpr int kMaxOrder = 1023;

bool SameAnalysis(const BlockInfo& a, const BlockInfo& b, int n) {
  if (a.blockType != b.blockType || a.optOrder != b.optOrder || a.shift != b.shift || a.constValue != b.constValue)
    return false;
  for (int m = 0; m < a.optOrder; ++m)
    if (a.quantCoef[m] != b.quantCoef[m]) return false;
  for (int i = 0; i < n; ++i)
    if (a.residual[i] != b.residual[i]) return false;
  return true;
}

// The three signals of a pair at every level of a frame, planned first as the
// block-switching search does, give every block the analysis it gets alone:
// correlated channels, noise, silence, a constant, samples with empty low
// bits, a short last frame (blocks of odd lengths), under the rates of each
// window and with the FFT and the time-domain lags, and at fixed orders.
TEST(OrderPlan, PlannedBlocksAreAnalysedAsAlone) {
  std::mt19937 rng(31);
  enum Signal { kAr, kNoise, kZero, kConstant, kShifted, kSignals };
  const struct {
    int32_t rate;
    int bsLevel, maxOrder, n;
    bool lsbCheck, adaptive;
  } cases[] = {{44100, 3, kMaxOrder, 4096, true, true},   {48000, 2, 40, 4096, false, true},
               {96000, 3, kMaxOrder, 3001, true, true},   {192000, 0, kMaxOrder, 4096, true, true},
               {192000, 1, kMaxOrder, 2600, false, true}, {44100, 4, kMaxOrder, 3001, true, false},
               {48000, 1, 20, 4096, false, false}};
  for (const auto& c : cases)
    for (int first = 0; first < kSignals; ++first) {
      FrameConfig cfg;
      cfg.frameLength = 4096;
      cfg.bufferLength = 4096;
      cfg.bsLevel = c.bsLevel;
      cfg.maxOrder = c.maxOrder;
      cfg.adaptiveOrder = c.adaptive;
      cfg.sampleRate = c.rate;
      AnalysisSettings s;
      s.maxOrder = c.maxOrder;
      s.adaptiveOrder = c.adaptive;
      s.lsbCheck = c.lsbCheck;
      s.sampleRate = c.rate;
      s.bsLevel = c.bsLevel;
      std::vector<int32_t> x[3];
      for (int k = 0; k < 3; ++k) {
        const int kind = (first + 2 * k) % kSignals;
        x[k].assign(kMaxOrder, 0);
        std::vector<int32_t> v = kind == kNoise ? RandomSignal(rng, c.n, 12)
                                                : ArSignal(rng, c.n, PolePairs({{0.95, 0.3 + 0.2 * k}}), 200.0, 16);
        if (kind == kZero) v.assign(c.n, 0);
        if (kind == kConstant) v.assign(c.n, -77);
        if (kind == kShifted)
          for (int32_t& t : v) t *= 8;
        x[k].insert(x[k].end(), v.begin(), v.end());
      }
      OrderPlan plan;
      ASSERT_TRUE(plan.Init(cfg, 3));
      AnalysisScratch planned, alone;
      ASSERT_TRUE(planned.Init(c.maxOrder, cfg.bufferLength));
      ASSERT_TRUE(alone.Init(c.maxOrder, cfg.bufferLength));
      BlockInfo a, b;
      a.Allocate(c.maxOrder, cfg.bufferLength);
      b.Allocate(c.maxOrder, cfg.bufferLength);
      ForEachBlock(cfg, c.n, [&](int, int, BlockSpan sp) {
        for (int k = 0; k < 3; ++k) plan.Add(x[k].data() + kMaxOrder + sp.start, sp.length);
      });
      plan.Run(s, planned);
      int slot = 0, used = 0;
      ForEachBlock(cfg, c.n, [&](int l, int i, BlockSpan sp) {
        for (int k = 0; k < 3; ++k, ++slot) {
          const int32_t* block = x[k].data() + kMaxOrder + sp.start;
          const PlannedOrder* p = plan.At(slot);
          used += p != nullptr;
          AnalyseBlock(s, block, sp.length, i == 0, a, planned, p);
          AnalyseBlock(s, block, sp.length, i == 0, b, alone);
          ASSERT_TRUE(SameAnalysis(a, b, sp.length))
              << "rate " << c.rate << ", level " << l << ", block " << i << ", signal " << k;
          ASSERT_EQ(p != nullptr, b.blockType == kBlockNormal) << "level " << l << ", block " << i;
          // A plan for another block is not taken.
          const PlannedOrder* other = plan.At(slot == 0 ? 1 : 0);
          AnalyseBlock(s, block, sp.length, i == 0, a, planned, other);
          ASSERT_TRUE(SameAnalysis(a, b, sp.length)) << "another block's plan, level " << l << ", block " << i;
        }
      });
      EXPECT_GT(used, 0);
      // Full: no slot, and the block is analysed without a plan.
      plan.Clear();
      int added = 0;
      while (plan.Add(x[0].data() + kMaxOrder, 64) >= 0) ++added;
      EXPECT_EQ(added, 3 * ((2 << c.bsLevel) - 1));
    }
}

}  // namespace
