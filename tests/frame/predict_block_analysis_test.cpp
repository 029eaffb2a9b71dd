/*
 * Checks block analysis by undoing it. The detectors for zero, constant and shifted blocks and the
 * order limit are tested against tables, while whole blocks go through AnalyseBlock and are
 * rebuilt by Reconstruct, a small decoder that reads just the BlockInfo and the samples decoded
 * before. RoundTrip chains blocks, so each one is predicted from earlier decoded output and an
 * error carries forward. The last tests force coefficient sets that overflow on conversion and
 * check the fixed fallback set. Signals carry at least as many samples in front of a block as the
 * prediction order, since both directions read behind the block pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/autocorrelation.h"
#include "core/levinson.h"
#include "core/lpc_filter.h"
#include "core/parcor.h"
#include "core/predict_signals.h"
#include "core/window.h"
#include "frame/block_analysis.h"

namespace {

using predict_test::ArSignal;
using predict_test::PolePairs;
using predict_test::RandomSignal;

constexpr int kMaxOrder = 1023;
// Upper bounds for the buffers in Analyser; a test that passes a longer block or a higher order
// must raise them.
constexpr int kMaxBlock = 4096;

// One scratch and one result, sized for the largest case and reused from block to block, so values
// left over from an earlier block would show up as a mismatch.
struct Analyser {
  AnalysisScratch scratch;
  BlockInfo info;
  Analyser() {
    // EXPECT and not ASSERT, because the fatal form returns from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(scratch.Init(kMaxOrder, kMaxBlock));
    info.Allocate(kMaxOrder, kMaxBlock);
  }
};

// The decoder's reconstruction of one block from its BlockInfo, into y[0..n-1]
// with the already decoded samples in front.
void Reconstruct(const BlockInfo& info, int32_t* y, int n, bool ra) {
  // Zero and constant blocks need neither history nor coefficients, so they return before anything
  // in front of y is read.
  if (info.blockType != kBlockNormal) {
    for (int i = 0; i < n; ++i) y[i] = info.blockType == kBlockZero ? 0 : info.constValue;
    return;
  }
  const int P = info.optOrder, s = info.shift;
  // P + 1 entries keep the vectors non-empty at order 0. The P samples in front of y are copied
  // because the shift below destroys their low bits.
  std::vector<int32_t> par(P + 1), cof(P + 1), saved(y - P, y);
  for (int m = 1; m <= P; ++m) {
    par[m - 1] = ParcorValue(m, info.quantCoef[m - 1]);
    // The parameters are rebuilt from the indices alone, as a decoder must do, and have to equal
    // those the encoder filtered with. A failure leaves just this helper; the caller's comparison
    // still runs.
    ASSERT_EQ(par[m - 1], info.parcor[m - 1]) << "m = " << m;
  }
  for (int i = 0; i < n; ++i) y[i] = info.residual[i];
  if (s > 0) {
    // The residual was formed from samples shifted down by s, so the history must be on that scale
    // too: with s = 3, a past sample 17 predicts as 2.
    for (int i = -P; i < 0; ++i) y[i] >>= s;
  }
  if (ra) {
    // In a random-access block the filter gets the reflection values as well, with cof to work in;
    // otherwise the whole set is converted once, before filtering.
    SynthesizeRa(y, n, P, par.data(), cof.data());
  } else {
    ParcorToLpc(par.data(), P, cof.data());
    // Works in place: y holds the residual on entry and the samples on return.
    Synthesize(y, n, P, cof.data());
  }
  if (s > 0) {
    // Shifting back up would not restore the history (17 becomes 2, then 16), and later blocks
    // need the exact samples.
    std::copy(saved.begin(), saved.end(), y - P);
    // Shifted as unsigned, since a left shift of a negative signed value is undefined before
    // C++20.
    for (int i = 0; i < n; ++i) y[i] = static_cast<int32_t>(static_cast<uint32_t>(y[i]) << s);
  }
}

// Codes a channel block after block, decodes it again, and checks that both
// agree and the encoder's input was left alone. The first block may be a
// random-access block.
void RoundTrip(const AnalysisSettings& s, const std::vector<int32_t>& signal, const std::vector<int>& blocks,
               bool firstRa, const char* what) {
  Analyser a;
  const int h = s.maxOrder;
  // h zeros in front let the first block read a full history without leaving the vectors.
  std::vector<int32_t> x(h, 0), y(h, 0);
  x.insert(x.end(), signal.begin(), signal.end());
  y.resize(x.size());
  const auto untouched = x;
  int pos = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const int n = blocks[b];
    const bool ra = firstRa && b == 0;
    AnalyseBlock(s, x.data() + h + pos, n, ra, a.info, a.scratch);
    // Compares the whole vector, so a change to the history or to later blocks is caught as well.
    ASSERT_EQ(x, untouched) << what << ": the signal was modified";
    ASSERT_LE(a.info.optOrder, AnalysisOrderLimit(s, n)) << what;
    if (ra && a.info.blockType == kBlockNormal) {
      // The first sample of a random-access block has nothing to be predicted from, so its
      // residual is the shifted sample itself.
      ASSERT_EQ(a.info.residual[0], x[h + pos] >> a.info.shift) << what << ": progressive start";
    }
    // The history here is what earlier rounds decoded into y, not the original signal.
    Reconstruct(a.info, y.data() + h + pos, n, ra);
    ASSERT_TRUE(std::equal(y.begin() + h + pos, y.begin() + h + pos + n, x.begin() + h + pos))
        << what << ", block " << b << " (order " << a.info.optOrder << ", shift " << a.info.shift << ")";
    pos += n;
  }
}

TEST(PredictDetect, ZeroAndConstantBlocks) {
  struct Case {
    std::vector<int32_t> x;
    bool zero, constant;
    int32_t value;
  } cases[] = {
      {{0, 0, 0, 0}, true, true, 0},  {{7, 7, 7, 7, 7}, false, true, 7}, {{-3, -3}, false, true, -3},
      {{5}, false, true, 5},          {{0}, true, true, 0},              {{7, 7, 8}, false, false, 0},
      {{0, 0, 1}, false, false, 0},   {{INT32_MIN, INT32_MIN}, false, true, INT32_MIN},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size());
    // A start value that no case expects, so a detector that reports a constant without storing it
    // fails.
    int32_t v = 12345;
    EXPECT_EQ(DetectZeroBlock(c.x.data(), n), c.zero);
    EXPECT_EQ(DetectConstantBlock(c.x.data(), n, &v), c.constant);
    if (c.constant) {
      EXPECT_EQ(v, c.value);
    }
  }
  // A difference far into a long block is still found.
  std::vector<int32_t> longBlock(1000, 9);
  // The difference sits in the very last sample, where a loop that works in groups could miss it.
  longBlock[999] = 10;
  int32_t v;
  EXPECT_FALSE(DetectConstantBlock(longBlock.data(), 1000, &v));
  std::fill(longBlock.begin(), longBlock.end(), 0);
  longBlock[700] = 1;
  EXPECT_FALSE(DetectZeroBlock(longBlock.data(), 1000));
}

TEST(PredictDetect, LsbShift) {
  struct Case {
    std::vector<int32_t> x;
    int shift;
  } cases[] = {
      {{8, -16, 24, 800}, 3},
      {{1 << 20, -(3 << 20), 5 << 21}, 16},  // capped at 16
      {{INT32_MIN, 0}, 16},
      {{4, 6, 10}, 1},
      {{3, 8, 16}, 0},
      {{0, 0, 0, 0, 0, 96}, 5},
      {{0, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectLsbShift(c.x.data(), static_cast<int>(c.x.size())), c.shift);
  std::vector<int32_t> longBlock(1000, 64);
  // 64 alone would allow a shift of 6; this single 96 lowers it to 5.
  longBlock[900] = 32 + 64;
  EXPECT_EQ(DetectLsbShift(longBlock.data(), 1000), 5);
}

TEST(PredictAnalysis, AdaptiveOrderLimit) {
  struct Case {
    bool adaptive;
    int order, n, limit;
  } cases[] = {{true, 20, 64, 7},  {true, 8, 64, 7},     {true, 7, 64, 7},  {true, 20, 1024, 20},
               {true, 20, 8, 1},   {true, 20, 4, 1},     {false, 20, 64, 20}, {false, 20, 4, 20},
               {true, 0, 64, 0},   {true, 1023, 4096, 511}};
  for (const auto& c : cases) {
    AnalysisSettings s;
    s.adaptiveOrder = c.adaptive;
    s.maxOrder = c.order;
    EXPECT_EQ(AnalysisOrderLimit(s, c.n), c.limit) << c.adaptive << " " << c.order << " " << c.n;
  }
  // A block that would like order 16 gets at most 7.
  std::mt19937 rng(1);
  std::vector<std::pair<double, double>> poles;
  // Eight conjugate pairs make 16 poles, at angles from 0.3 to 2.75 and so below pi.
  for (int k = 0; k < 8; ++k) poles.push_back({0.97, 0.3 + 0.35 * k});
  const auto x = ArSignal(rng, 20 + 64, PolePairs(poles), 1000.0, 24);
  Analyser a;
  AnalysisSettings s;
  s.maxOrder = 20;
  s.adaptiveOrder = true;
  AnalyseBlock(s, x.data() + 20, 64, false, a.info, a.scratch);
  EXPECT_EQ(a.info.blockType, kBlockNormal);
  EXPECT_GE(a.info.optOrder, 1);
  EXPECT_LE(a.info.optOrder, 7);
}

TEST(PredictAnalysis, SpecialBlocksFillTheResidual) {
  Analyser a;
  AnalysisSettings s;
  // The history differs from the block, so a detector that looked behind the block start would not
  // find a constant.
  std::vector<int32_t> x(10 + 50, 3);  // history of 3s, then the block
  std::fill(x.begin() + 10, x.end(), 7);
  AnalyseBlock(s, x.data() + 10, 50, false, a.info, a.scratch);
  EXPECT_EQ(a.info.blockType, kBlockConstant);
  EXPECT_EQ(a.info.constValue, 7);
  EXPECT_EQ(a.info.optOrder, 0);
  // Special blocks still get a residual, equal to the samples themselves.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(a.info.residual[i], 7);

  std::fill(x.begin() + 10, x.end(), 0);
  AnalyseBlock(s, x.data() + 10, 50, false, a.info, a.scratch);
  EXPECT_EQ(a.info.blockType, kBlockZero);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(a.info.residual[i], 0);

  x[10] = -123456;  // one sample: constant whatever the value
  // Length 1: the zeros that follow x[10] must not count.
  AnalyseBlock(s, x.data() + 10, 1, false, a.info, a.scratch);
  EXPECT_EQ(a.info.blockType, kBlockConstant);
  EXPECT_EQ(a.info.constValue, -123456);
}

TEST(PredictAnalysis, LsbShiftIsFoundAndTheSignalKept) {
  std::mt19937 rng(2);
  auto x = ArSignal(rng, 10 + 300, PolePairs({{0.9, 0.4}}), 300.0, 16);
  for (int i = 10; i < 310; ++i) x[i] *= 8;  // block: multiples of 8, history: not
  const auto before = x;
  Analyser a;
  AnalysisSettings s;
  s.lsbCheck = true;
  AnalyseBlock(s, x.data() + 10, 300, false, a.info, a.scratch);
  EXPECT_EQ(a.info.shift, 3);
  // The shift has to be applied to a copy, as the caller's samples serve as history for later
  // blocks.
  EXPECT_EQ(x, before);
  s.lsbCheck = false;
  AnalyseBlock(s, x.data() + 10, 300, false, a.info, a.scratch);
  // info still holds 3 from the call before, so the shift must be reset, not just left unset.
  EXPECT_EQ(a.info.shift, 0);
}

TEST(PredictAnalysis, EncodeDecodeRoundTrip) {
  std::mt19937 rng(3);
  std::vector<std::pair<double, double>> poles{{0.98, 0.2}, {0.9, 1.1}, {0.8, 2.5}};
  const auto ar16 = ArSignal(rng, 1900, PolePairs(poles), 200.0, 16);
  auto shifted = ArSignal(rng, 1900, PolePairs(poles), 2000.0, 20);
  for (auto& v : shifted) v *= 64;  // 26 bits with 6 zero low bits
  const auto full32 = RandomSignal(rng, 1900, 32);
  auto loud = ArSignal(rng, 1900, PolePairs({{0.999, 0.01}}), 1e6, 32);  // near full scale, highly correlated
  const auto bits8 = RandomSignal(rng, 1900, 8);
  std::vector<int32_t> mixed(1900, 0);  // zero, constant and normal blocks in a row
  // The borders match the block list in use below: the 1000-sample block is zero, the 500-sample
  // block is constant and the rest is normal.
  for (int i = 1000; i < 1500; ++i) mixed[i] = -5;
  for (int i = 1500; i < 1900; ++i) mixed[i] = ar16[i];

  struct Config {
    const char* name;
    int order;
    bool adaptive, lsb;
    int32_t rate;
    int bsLevel;
  } configs[] = {
      {"fixed 10", 10, false, false, 44100, 0},     {"fixed 32 lsb", 32, false, true, 44100, 0},
      {"fixed 1023", 1023, false, false, 48000, 0}, {"adaptive 20", 20, true, false, 44100, 0},
      {"adaptive 200 (FFT)", 200, true, true, 44100, 0}, {"adaptive 200 96k", 200, true, false, 96000, 0},
      {"adaptive 1023 192k", 1023, true, false, 192000, 0}, {"adaptive 30 192k bs", 30, true, true, 192000, 3},
      {"order 0", 0, false, true, 44100, 0},
  };
  // Adds up to the 1900 samples of each signal. The short blocks at the end are below the larger
  // fixed orders, so their prediction reaches back over several blocks.
  const std::vector<int> blocks{1000, 500, 256, 128, 5, 1, 10};
  for (const auto& c : configs) {
    AnalysisSettings s;
    s.maxOrder = c.order;
    s.adaptiveOrder = c.adaptive;
    s.lsbCheck = c.lsb;
    s.sampleRate = c.rate;
    s.bsLevel = c.bsLevel;
    for (bool ra : {false, true}) {
      RoundTrip(s, ar16, blocks, ra, c.name);
      RoundTrip(s, shifted, blocks, ra, c.name);
      RoundTrip(s, full32, blocks, ra, c.name);
      RoundTrip(s, loud, blocks, ra, c.name);
      RoundTrip(s, bits8, blocks, ra, c.name);
      RoundTrip(s, mixed, blocks, ra, c.name);
    }
  }
}

TEST(PredictAnalysis, FixedOrderAboveTheBlockLength) {
  std::mt19937 rng(4);
  AnalysisSettings s;
  s.maxOrder = 40;
  // Just 15 samples in all, so even the last block, starting at 8, takes 32 of its 40 history
  // samples from the leading zeros.
  const auto x = RandomSignal(rng, 3 + 5 + 7, 16);
  RoundTrip(s, x, {3, 5, 7}, true, "order 40, short blocks");
  RoundTrip(s, x, {3, 5, 7}, false, "order 40, short blocks");
}

// Reflections alternating near -1 and +1 describe a filter whose direct form
// grows like binomial coefficients and overflows 32 bits well before order 32.
std::vector<double> OverflowingReflections(int P) {
  std::vector<double> g(P);
  for (int m = 1; m <= P; ++m) g[m - 1] = (m % 2) ? -0.9999 : 0.9999;
  return g;
}

TEST(PredictAnalysis, OverflowFallsBackToCoefficientsThatConvert) {
  std::mt19937 rng(6);
  const int P = 32, n = 400;
  const auto g = OverflowingReflections(P);
  {
    std::vector<int32_t> a(P), par(P), cof(P);
    QuantizeParcor(g.data(), P, a.data(), par.data());
    // ParcorToLpc returns true on overflow. This confirms that the plain quantized set really
    // fails, without which the fallback checks below would prove nothing.
    ASSERT_TRUE(ParcorToLpc(par.data(), P, cof.data()));
  }
  const auto x = RandomSignal(rng, P + n, 24);
  for (bool ra : {false, true}) {
    for (bool adaptive : {true, false}) {
      BlockInfo info;
      info.Allocate(P, n);
      std::vector<int32_t> cof(P);
      const int used = QuantizeAndFilter(x.data() + P, n, P, g.data(), ra, adaptive, info, cof.data());
      info.optOrder = static_cast<uint16_t>(used);
      // After an overflow the adaptive mode drops to order 1, while a fixed order must stay P and
      // is filled up with index 0.
      ASSERT_EQ(used, adaptive ? 1 : P);
      EXPECT_EQ(info.quantCoef[0], -36);
      EXPECT_EQ(info.parcor[0], ParcorTable[-36 + 64]);
      if (!adaptive) {
        EXPECT_EQ(info.quantCoef[1], 26);
        EXPECT_EQ(info.parcor[1], -ParcorTable[26 + 64]);
        for (int m = 3; m <= P; ++m) {
          ASSERT_EQ(info.quantCoef[m - 1], 0);
          // Index 0 does not stand for a zero coefficient; it maps to 8192, so the filled-up
          // orders still take part in the prediction.
          ASSERT_EQ(info.parcor[m - 1], 8192);
        }
      }
      auto y = x;
      // y starts as a copy of x for its history; the block part is overwritten with the residual
      // before it is decoded.
      Reconstruct(info, y.data() + P, n, ra);
      EXPECT_EQ(y, x) << "ra " << ra << ", adaptive " << adaptive;
    }
  }
  // The fallback set itself converts at every order.
  std::vector<int32_t> par(kMaxOrder), cof(kMaxOrder);
  for (int m = 1; m <= kMaxOrder; ++m) par[m - 1] = ParcorValue(m, m == 1 ? -36 : m == 2 ? 26 : 0);
  EXPECT_FALSE(ParcorToLpc(par.data(), kMaxOrder, cof.data()));
}

TEST(PredictAnalysis, BlockAnalysisTakesTheFallbackOnARealOverflow) {
  // A low pure tone in a block much shorter than the order: the fixed-order
  // recursion runs on with lags beyond the block and its quantized result does
  // not convert. Which candidates overflow depends on rounding, so the steps
  // are replayed to find them.
  Analyser a;
  AnalysisSettings s;
  s.maxOrder = kMaxOrder;
  const int n = 256;
  int overflows = 0;
  for (double f : {0.0005, 0.001, 0.002, 0.004}) {
    for (int e = 20; e <= 30; ++e) {
      std::vector<int32_t> x(kMaxOrder + n, 0);
      // Over 256 samples these frequencies cover about 0.13 to 1.02 cycles. The largest amplitude,
      // 2^30, still fits 32 bits.
      for (int i = 0; i < n; ++i) x[kMaxOrder + i] = static_cast<int32_t>(std::lround(std::cos(2 * M_PI * f * i) * std::ldexp(1.0, e)));
      const int32_t* block = x.data() + kMaxOrder;
      std::vector<double> w(n), R(kMaxOrder + 1), g(kMaxOrder);
      std::vector<int32_t> idx(kMaxOrder), par(kMaxOrder), cof(kMaxOrder);
      // These steps must mirror what AnalyseBlock does under the settings s, window included, or
      // the indices compared below would differ.
      ApplyWindow(block, n, kWindowHann, w.data());
      Autocorrelate(w.data(), n, kMaxOrder, R.data());
      LevinsonDurbin(R.data(), kMaxOrder, g.data());
      QuantizeParcor(g.data(), kMaxOrder, idx.data(), par.data());
      const bool overflow = ParcorToLpc(par.data(), kMaxOrder, cof.data());

      AnalyseBlock(s, block, n, false, a.info, a.scratch);
      ASSERT_EQ(a.info.optOrder, kMaxOrder);
      if (overflow) {
        ++overflows;
        EXPECT_EQ(a.info.quantCoef[0], -36);
        EXPECT_EQ(a.info.quantCoef[1], 26);
        EXPECT_EQ(a.info.quantCoef[2], 0);
      } else {
        // Without an overflow the replayed indices must come out unchanged, so the fallback is not
        // taken needlessly.
        EXPECT_EQ(a.info.quantCoef, idx);
      }
      std::vector<int32_t> y(x.begin(), x.begin() + kMaxOrder);
      y.resize(x.size());
      Reconstruct(a.info, y.data() + kMaxOrder, n, false);
      EXPECT_EQ(y, x) << "f " << f << ", 2^" << e;
    }
  }
  // Guards against an empty test: if none of the 44 tones overflowed, the fallback branch would
  // not have been checked at all.
  EXPECT_GT(overflows, 0);
}

}  // namespace
