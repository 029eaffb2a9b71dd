#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "rlslms_signals.h"
#include "tools/rls_matrix.h"
#include "tools/rlslms_coding.h"
#include "tools/rlslms_tables.h"

namespace {

using rlslms_test::Noise;
using rlslms_test::Sine;
using Kind = RlsLmsBlockKind;

TEST(RlsLmsCoding, PairDifferenceTest) {
  const int n = 100;  // threshold 3600 over samples 0..98
  std::vector<int32_t> a(n, 5), b(n, 5);
  EXPECT_FALSE(PairDifferenceTest(a.data(), b.data(), n));
  b[0] = 5 + 60;  // 3600: not above
  EXPECT_FALSE(PairDifferenceTest(a.data(), b.data(), n));
  b[1] = 6;  // 3601
  EXPECT_TRUE(PairDifferenceTest(a.data(), b.data(), n));
  std::vector<int32_t> c(n, 5);
  c[n - 1] = 1 << 30;  // the last sample is not looked at
  EXPECT_FALSE(PairDifferenceTest(a.data(), c.data(), n));
  std::vector<int32_t> lo(n, INT32_MIN), hi(n, INT32_MAX);  // no wrap-around
  EXPECT_TRUE(PairDifferenceTest(lo.data(), hi.data(), n));
  EXPECT_FALSE(PairDifferenceTest(lo.data(), hi.data(), 1));
  EXPECT_FALSE(PairDifferenceTest(lo.data(), hi.data(), 0));
}

struct PairCase {
  const char* name;
  int kindA, kindB;  // 0 noise, 1 zero, 2 constant, 3 same as A, 4 A plus a little noise, 5 sine
  int wantJoint;     // -1: not checked
  Kind wantA, wantB;
  bool checkKinds;
};

std::vector<int32_t> Make(int kind, const std::vector<int32_t>& other, std::mt19937& rng, int n) {
  switch (kind) {
    case 1: return std::vector<int32_t>(n, 0);
    case 2: return std::vector<int32_t>(n, -1234);
    case 3: return other;
    case 4: {
      auto v = other;
      for (auto& s : v) s += static_cast<int32_t>(rng() % 3) - 1;
      return v;
    }
    case 5: return Sine(rng, n, 16);
    default: return Noise(rng, n, 16);
  }
}

// Pairs of every kind through the encoder and the decoder, three frames with
// a reset before the first: the samples come back, both sides end in the same
// states and pair-mode flag.
TEST(RlsLmsCoding, PairsRoundTrip) {
  const PairCase cases[] = {
      {"independent", 0, 0, 0, Kind::kNormal, Kind::kNormal, true},
      {"identical", 5, 3, 1, Kind::kNormal, Kind::kZero, true},
      {"nearly identical", 5, 4, 1, Kind::kNormal, Kind::kNormal, true},
      {"both zero", 1, 1, -1, Kind::kZero, Kind::kZero, true},
      {"both constant", 2, 2, -1, Kind::kConstant, Kind::kConstant, true},
      {"zero and constant", 1, 2, -1, Kind::kZero, Kind::kConstant, true},
      {"a zero", 1, 0, 0, Kind::kNormal, Kind::kNormal, false},
      {"b constant", 5, 2, 0, Kind::kNormal, Kind::kNormal, false},
  };
  std::mt19937 rng(1);
  const RlsLmsParams p = RlsLmsLoadParams(2, 0);
  const int n = 600;
  for (const auto& c : cases) {
    RlsLmsChannelState ea, eb, da, db;
    uint8_t encMode = 0, decMode = 0;
    for (int f = 0; f < 3; ++f) {
      const auto a = Make(c.kindA, {}, rng, n);
      const auto b = Make(c.kindB, a, rng, n);
      std::vector<int32_t> ra(n), rb(n);
      // The flag the pair leaves follows from its samples and the flag before.
      const uint8_t predicted = RlsLmsPairModeAfter(a.data(), b.data(), n, encMode, 16);
      const RlsLmsPairBlocks out = RlsLmsEncodePair(a.data(), b.data(), ra.data(), rb.data(), n, ea, eb, p, f == 0,
                                                    encMode, 16);
      EXPECT_EQ(encMode, predicted) << c.name << ", frame " << f;
      if (c.checkKinds) {
        EXPECT_EQ(out.a.kind, c.wantA) << c.name;
        EXPECT_EQ(out.b.kind, c.wantB) << c.name;
      }
      if (c.wantJoint >= 0) {
        EXPECT_EQ(out.jointBit, c.wantJoint) << c.name;
      }
      // The decoder sees what the block parser expands.
      std::vector<int32_t> ya = out.a.kind == Kind::kNormal ? ra : std::vector<int32_t>(n, out.a.constValue);
      std::vector<int32_t> yb = out.b.kind == Kind::kNormal ? rb : std::vector<int32_t>(n, out.b.constValue);
      RlsLmsDecodePair(ya.data(), yb.data(), n, out.a.kind, out.b.kind, out.jointBit, da, db, p, f == 0, decMode);
      ASSERT_EQ(ya, a) << c.name << ", frame " << f;
      ASSERT_EQ(yb, b) << c.name << ", frame " << f;
      ASSERT_EQ(encMode, decMode) << c.name;
      ASSERT_TRUE(ea.history == da.history && ea.weights == da.weights && ea.matrix == da.matrix) << c.name;
      ASSERT_TRUE(eb.history == db.history && eb.weights == db.weights && eb.matrix == db.matrix) << c.name;
    }
  }
}

// A pair whose first frame (identical channels, after a reset) took
// difference coding.
struct DifferencePair {
  const RlsLmsParams p = RlsLmsLoadParams(1, 0);
  RlsLmsChannelState sa, sb;
  uint8_t mode = 0;
  DifferencePair(std::mt19937& rng, int n) {
    const auto a = Sine(rng, n, 16);
    std::vector<int32_t> ra(n), rb(n);
    EXPECT_EQ(RlsLmsEncodePair(a.data(), a.data(), ra.data(), rb.data(), n, sa, sb, p, true, mode, 16).jointBit, 1);
  }
};

// Changing from difference coding to the two-channel cascade resets both RLS
// matrices and nothing else of the state.
TEST(RlsLmsCoding, ModeChangeResetsOnlyTheMatrices) {
  std::mt19937 rng(2);
  const int n = 300;
  DifferencePair pair(rng, n);
  const RlsLmsParams& p = pair.p;
  const auto a1 = Noise(rng, n, 16), b1 = Noise(rng, n, 16);
  RlsLmsChannelState wantA = pair.sa, wantB = pair.sb;
  RlsResetMatrix(wantA.matrix.data(), p.order[1]);
  RlsResetMatrix(wantB.matrix.data(), p.order[1]);
  std::vector<int32_t> wa(n), wb(n), ra(n), rb(n);
  RlsLmsCascadePair(a1.data(), b1.data(), wa.data(), wb.data(), n, wantA, wantB, p, false, RlsLmsDirection::kEncode);

  const RlsLmsPairBlocks out =
      RlsLmsEncodePair(a1.data(), b1.data(), ra.data(), rb.data(), n, pair.sa, pair.sb, p, false, pair.mode, 16);
  EXPECT_EQ(out.jointBit, 0);
  EXPECT_EQ(ra, wa);
  EXPECT_EQ(rb, wb);
  EXPECT_EQ(pair.sa.matrix, wantA.matrix);
  EXPECT_EQ(pair.sa.weights, wantA.weights);
}

// Both channels zero or constant: both matrices are reset, the rest of the
// state and the pair-mode flag stay.
TEST(RlsLmsCoding, ConstantPairResetsTheMatrices) {
  std::mt19937 rng(3);
  const int n = 200;
  DifferencePair pair(rng, n);
  const RlsLmsParams& p = pair.p;
  RlsLmsChannelState& sa = pair.sa;
  RlsLmsChannelState& sb = pair.sb;
  uint8_t& mode = pair.mode;
  std::vector<int32_t> ra(n), rb(n);
  const RlsLmsChannelState before = sa;
  const std::vector<int32_t> c(n, 77), z(n, 0);
  const RlsLmsPairBlocks out = RlsLmsEncodePair(c.data(), z.data(), ra.data(), rb.data(), n, sa, sb, p, false, mode, 16);
  EXPECT_EQ(out.a.kind, Kind::kConstant);
  EXPECT_EQ(out.a.constValue, 77);
  EXPECT_EQ(out.b.kind, Kind::kZero);
  EXPECT_EQ(out.jointBit, 1);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(RlsLmsPairModeAfter(c.data(), z.data(), n, 1, 16), 1);
  EXPECT_EQ(RlsLmsPairModeAfter(c.data(), z.data(), n, 0, 16), 0);
  EXPECT_EQ(sa.history, before.history);
  EXPECT_EQ(sa.weights, before.weights);
  std::vector<int64_t> reset(kRlsMatrixRoom);
  RlsResetMatrix(reset.data(), p.order[1]);
  EXPECT_EQ(sa.matrix, reset);
  EXPECT_EQ(sb.matrix, reset);
}

// A single channel: zero and constant blocks skip the cascade (the state does
// not move), a constant needs a value that fits the block's field.
TEST(RlsLmsCoding, SingleChannelBlocks) {
  const RlsLmsParams p = RlsLmsLoadParams(1, 0);
  const struct {
    int32_t value;
    int intResolution;
    Kind want;
  } cases[] = {{0, 16, Kind::kZero}, {-5, 16, Kind::kConstant}, {127, 8, Kind::kConstant},
               {200, 8, Kind::kNormal}, {-2147483647 - 1, 32, Kind::kConstant}};
  for (const auto& c : cases) {
    RlsLmsChannelState enc, dec;
    RlsLmsReset(enc, p);
    RlsLmsReset(dec, p);
    const RlsLmsChannelState fresh = enc;
    const std::vector<int32_t> x(64, c.value);
    std::vector<int32_t> r(64);
    const RlsLmsBlock b = RlsLmsEncodeChannel(x.data(), r.data(), 64, enc, p, false, c.intResolution);
    EXPECT_EQ(b.kind, c.want) << c.value;
    if (b.kind != Kind::kNormal) {
      EXPECT_EQ(enc.history, fresh.history) << c.value;
      r.assign(64, b.kind == Kind::kConstant ? b.constValue : 0);
    }
    RlsLmsDecodeChannel(r.data(), 64, b.kind, dec, p, false);
    EXPECT_EQ(r, x) << c.value;
  }
}

}  // namespace
