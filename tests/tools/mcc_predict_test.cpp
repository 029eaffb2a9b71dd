/*
 * Follows the prediction between channels from the search to the decoder: lags, weights, the
 * choice of masters, the reconstruction, and a trial that runs the whole path. The MccBlocks made
 * by Blocks point into the residual vectors, so what changes a block changes res in place, and
 * results are compared with copies taken before. Encoding subtracts predictions stage by stage;
 * MccReconstruct must undo the stages from the last to the first, and within a stage restore each
 * master before its slaves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "block_size_model.h"
#include "core/cross_correlation.h"
#include "tools/mcc_filter.h"
#include "tools/mcc_lag.h"
#include "tools/mcc_masters.h"
#include "tools/mcc_reconstruct.h"
#include "tools/mcc_syntax.h"
#include "tools/mcc_trial.h"
#include "tools/mcc_weights.h"

namespace {

// Uniform in -amplitude .. amplitude: 1000 gives rng() % 2001 - 1000. The largest amplitude used
// here, INT32_MAX / 2, makes the modulus exactly INT32_MAX, so the int expression just fits.
std::vector<int32_t> Noise(int n, int amplitude, std::mt19937& rng) {
  std::vector<int32_t> v(n);
  for (auto& x : v) x = static_cast<int32_t>(rng() % (2 * amplitude + 1)) - amplitude;
  return v;
}

// target[i] = reference[i + shift] (zeros past the ends).
std::vector<int32_t> Shifted(const std::vector<int32_t>& ref, int shift) {
  // A shift of 3 makes t[0] = ref[3] and leaves the last three samples 0; a shift of -7 leaves the
  // first seven 0.
  const int n = static_cast<int>(ref.size());
  std::vector<int32_t> t(n, 0);
  for (int i = 0; i < n; ++i)
    if (i + shift >= 0 && i + shift < n) t[i] = ref[i + shift];
  return t;
}

TEST(MccLag, FindsAPlantedShift) {
  std::mt19937 rng(2);
  const std::vector<int32_t> ref = Noise(512, 1000, rng);
  // Both ends of the six-tap range are among the shifts: 3 is its smallest magnitude and 34 = 32 +
  // 2 its largest at lag range 32.
  for (int shift : {3, 5, -7, 34, -34, -3}) {
    const std::vector<int32_t> t = Shifted(ref, shift);
    EXPECT_EQ(MccPairLag(ref.data(), t.data(), 512, 32), shift) << shift;
    EXPECT_EQ(MccLag(ref.data(), t.data(), 512, 32), shift) << shift;
  }
  // A pair lag may be 0, unlike a six-tap lag, whose magnitude starts at 3.
  EXPECT_EQ(MccPairLag(ref.data(), ref.data(), 512, 32), 0);
  // Candidates end at limit + 2: the lag range, or n (pair lag) or n - 3
  // (six-tap lag) when the block is shorter.
  const struct {
    // The limit for n = 10 with six taps is min(32, 10 - 3) + 2 = 9; for n = 5 it is 5 + 2 = 7 as
    // a pair lag and 2 + 2 = 4 with six taps.
    int shift, n, lagRange;
    bool pair;
    int limit;
  } limits[] = {{40, 512, 32, true, 34}, {40, 512, 32, false, 34}, {-40, 512, 32, false, 34},
                {9, 512, 3, false, 5},   {9, 10, 32, false, 9},    {9, 5, 32, true, 7},
                {2, 5, 32, false, 4}};
  for (const auto& l : limits) {
    // The shift is applied to all 512 samples, but the search sees only the first l.n, so a short
    // block may hold no sign of a clear winner. Hence only the range is checked, not the lag.
    const std::vector<int32_t> t = Shifted(ref, l.shift);
    const int lag = l.pair ? MccPairLag(ref.data(), t.data(), l.n, l.lagRange)
                           : MccLag(ref.data(), t.data(), l.n, l.lagRange);
    EXPECT_LE(std::abs(lag), l.limit) << l.shift << " n=" << l.n;
    if (!l.pair) {
      EXPECT_GE(std::abs(lag), 3) << l.shift << " n=" << l.n;
    }
  }
  // a six-tap lag with no correlation at all stays 3
  const std::vector<int32_t> zeros(64, 0);
  EXPECT_EQ(MccLag(ref.data(), zeros.data(), 64, 32), 3);
}

// The searches over double copies choose exactly the lags of the plain ones,
// for both directions of a pair, at every lag range and block length
// (shifted copies for clear winners, noise for near ties, constant blocks
// for equal scores).
TEST(MccLag, ManyLagsAtOnceChooseAsThePlainSearch) {
  std::mt19937 rng(21);
  // Shared by all rounds, so what a longer block left behind must not influence a shorter one.
  std::vector<double> work;
  for (int round = 0; round < 400; ++round) {
    // Up to 80 samples in the first 300 rounds, often fewer than the lag range of 32, 64 or 128,
    // so that the block length sets the limit; later rounds go up to 3000.
    const int n = 1 + static_cast<int>(rng() % (round < 300 ? 80 : 3000));
    const int lagRange = round % 3 == 0 ? 32 : round % 3 == 1 ? 64 : 128;
    std::vector<int32_t> a = Noise(n, round % 5 == 0 ? 1 : 30000, rng);
    std::vector<int32_t> b = round % 4 == 0 ? Shifted(a, static_cast<int>(rng() % 81) - 40) : Noise(n, 30000, rng);
    if (round % 7 == 0) b.assign(n, 5);
    // The copies carry kCorrelationPad zeros behind the n samples. The conversion is exact, since
    // a double holds every int32_t.
    std::vector<double> da(n + kCorrelationPad, 0.0), db(n + kCorrelationPad, 0.0);
    for (int i = 0; i < n; ++i) {
      da[i] = a[i];
      db[i] = b[i];
    }
    int ab = 0, ba = 0;
    // One call gives both directions: ab takes a as the reference and b as the target, ba the
    // reverse. Each must match its own plain search.
    MccPairLags(da.data(), db.data(), n, lagRange, &ab, &ba, work);
    ASSERT_EQ(ab, MccPairLag(a.data(), b.data(), n, lagRange)) << "round " << round << " n " << n;
    ASSERT_EQ(ba, MccPairLag(b.data(), a.data(), n, lagRange)) << "round " << round << " n " << n;
    ASSERT_EQ(MccLagOf(da.data(), db.data(), n, lagRange, work), MccLag(a.data(), b.data(), n, lagRange))
        << "round " << round << " n " << n;
  }
}

// A weight index i stands for (16 - i) / 10: 16 is 0, 11 is 0.5 and 13 is 0.3. The first three
// weights belong to the unshifted master and the last three to the master at the lag, with the
// sample itself in the middle of each group, hence 11 and 13 at positions 1 and 4.
TEST(MccWeights, LeastSquaresOfAScaledAndShiftedMaster) {
  std::mt19937 rng(4);
  const std::vector<int32_t> m = Noise(1024, 5000, rng);
  std::vector<int32_t> s(1024), s6(1024);
  const int lag = 9;
  for (int i = 0; i < 1024; ++i) {
    // Integer division drops up to half a unit, too little against an amplitude of 5000 to move
    // the weight off index 11.
    s[i] = m[i] / 2;
    s6[i] = s[i] + (i + lag < 1024 ? (3 * m[i + lag]) / 10 : 0);
  }
  int32_t w3[3], w6[6];
  MccWeights3(m.data(), s.data(), 1024, w3);
  EXPECT_EQ(std::vector<int32_t>(w3, w3 + 3), (std::vector<int32_t>{16, 11, 16}));
  MccWeights6(m.data(), s6.data(), 1024, lag, w6);
  EXPECT_EQ(std::vector<int32_t>(w6, w6 + 6), (std::vector<int32_t>{16, 11, 16, 16, 13, 16}));
}

// Takes res by reference because the blocks keep pointers into it: res must outlive them and its
// vectors must not reallocate. An empty normal marks every channel as normal; a constant channel
// takes its value from its first sample.
std::vector<MccBlock> Blocks(std::vector<std::vector<int32_t>>& res,
                             std::vector<bool> normal = {}) {
  std::vector<MccBlock> b(res.size());
  for (size_t c = 0; c < res.size(); ++c) {
    b[c].residual = res[c].data();
    b[c].normal = normal.empty() || normal[c];
    b[c].constValue = b[c].normal ? 0 : res[c][0];
  }
  return b;
}

TEST(MccMasters, ConstantBlockIsItsOwnMasterAndNobodysMaster) {
  std::mt19937 rng(6);
  const std::vector<int32_t> base = Noise(256, 3000, rng);
  std::vector<std::vector<int32_t>> res = {base, std::vector<int32_t>(256, 77), base};
  // Half of channel 0 plus 0 .. 4, so channels 0 and 2 predict each other well and one of them
  // should become the other's master.
  for (auto& v : res[2]) v = v / 2 + static_cast<int32_t>(rng() % 5);
  std::vector<MccBlock> blocks = Blocks(res, {true, false, true});
  int32_t master[3];
  MccAssignMasters(blocks.data(), 3, 256, 1, 32, master);
  EXPECT_EQ(master[1], 1);
  for (int c : {0, 2}) EXPECT_NE(master[c], 1) << c;
  // Which of the two becomes the master is left open, but exactly one must.
  EXPECT_TRUE((master[0] == 0 && master[2] == 0) || (master[2] == 2 && master[0] == 2));
}

TEST(MccMasters, MastersStayInsideTheirGroup) {
  std::mt19937 rng(8);
  const std::vector<int32_t> base = Noise(300, 3000, rng);
  std::vector<std::vector<int32_t>> res(6, base);  // every channel alike, across groups too
  for (int c = 0; c < 6; ++c)
    for (auto& v : res[c]) v += static_cast<int32_t>(rng() % 41) - 20;
  std::vector<MccBlock> blocks = Blocks(res);
  int32_t master[6];
  // Six channels in 2 groups are 0 .. 2 and 3 .. 5, which is why the checks below compare master /
  // 3 with c / 3.
  MccAssignMasters(blocks.data(), 6, 300, 2, 32, master);
  int roots = 0;
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(master[c] / 3, c / 3) << c;
    roots += master[c] == c;
  }
  EXPECT_EQ(roots, 2);  // one master per group, the others its slaves or in a chain
}

// Encoder side of one stage: subtracts each slave's prediction, computed from
// the residuals as they were before the stage (which the decoder restores
// before it needs them).
void ApplyStage(std::vector<std::vector<int32_t>>& res, const std::vector<MccEntryList>& lists,
                int stage) {
  const std::vector<std::vector<int32_t>> before = res;
  for (size_t c = 0; c < res.size(); ++c) {
    const MccEntry& e = lists[c].stage[stage];
    // A channel that is its own master has no prediction to subtract.
    if (e.master != static_cast<int>(c))
      MccSubtractPrediction(before[e.master].data(), res[c].data(), static_cast<int>(res[c].size()),
                            e);
  }
}

TEST(MccReconstruct, InvertsRandomEntriesChainsAndStagesInReverse) {
  std::mt19937 rng(10);
  for (int round = 0; round < 100; ++round) {
    const int channels = 2 + static_cast<int>(rng() % 7);
    const int n = 1 + static_cast<int>(rng() % 300);
    std::vector<std::vector<int32_t>> res(channels);
    std::vector<bool> normal(channels);
    for (int c = 0; c < channels; ++c) {
      // Every fifth round uses amplitudes near the ends of 32 bits, plus one INT32_MIN, where a
      // residual minus its prediction can leave the range; the decoder must still return the exact
      // samples.
      res[c] = Noise(n, round % 5 == 0 ? INT32_MAX / 2 : 20000, rng);
      if (round % 5 == 0) res[c][0] = INT32_MIN;
      normal[c] = rng() % 5 != 0;
      if (!normal[c]) res[c].assign(n, static_cast<int32_t>(rng() % 100) - 50);
    }
    // Each stage: a random forest of masters (every master precedes its slave
    // in a random order, so chains run against the index order). Zero and
    // constant blocks are never slaves.
    const int stages = 1 + static_cast<int>(rng() % kMccStages);
    std::vector<MccEntryList> lists(channels);
    MccResetEntries(lists.data(), channels);
    for (int s = 0; s < stages; ++s) {
      std::vector<int> order(channels);
      for (int c = 0; c < channels; ++c) order[c] = c;
      std::shuffle(order.begin(), order.end(), rng);
      // Starting at 1 leaves order[0] its own master, and taking masters only from the places
      // before j rules out cycles. With order 2, 0, 1, channel 1 may follow 0 or 2, but 2 follows
      // nobody.
      for (int j = 1; j < channels; ++j) {
        if (rng() % 4 == 0 || !normal[order[j]]) continue;
        MccEntry& e = lists[order[j]].stage[s];
        e.master = order[rng() % j];
        e.mode = rng() % 2 ? kMccSixTap : kMccThreeTap;
        for (int32_t& w : e.weights) w = static_cast<int32_t>(rng() % 32);
        // Magnitudes 3 .. 42 with either sign, while n may be as small as 1, so lags also point
        // wholly outside the block.
        e.lag = (3 + static_cast<int>(rng() % 40)) * (rng() % 2 ? 1 : -1);
      }
    }
    const std::vector<std::vector<int32_t>> original = res;
    for (int s = 0; s < stages; ++s) ApplyStage(res, lists, s);
    // Overwrites the constant channels with a wrong value, so a slave of such a master comes out
    // right only if the decoder goes by constValue.
    for (int c = 0; c < channels; ++c)
      if (!normal[c]) res[c].assign(n, 12345);  // the decoder expands these itself
    std::vector<MccBlock> blocks = Blocks(res, normal);
    // Blocks has just read 12345 as the constant, so the true one is put back from the copy.
    for (int c = 0; c < channels; ++c) blocks[c].constValue = normal[c] ? 0 : original[c][0];
    ASSERT_EQ(MccReconstruct(blocks.data(), lists.data(), channels, n), kMccOk) << round;
    for (int c = 0; c < channels; ++c) {
      if (normal[c]) {
        ASSERT_EQ(res[c], original[c]) << "round " << round << " channel " << c;
      }
    }
  }
}

TEST(MccReconstruct, ChainOutOfIndexOrder) {
  // channel 0 from 1, 1 from 2, 2 its own master: the passes must do 1 before 0
  std::mt19937 rng(12);
  std::vector<std::vector<int32_t>> res = {Noise(64, 900, rng), Noise(64, 900, rng),
                                           Noise(64, 900, rng)};
  std::vector<MccEntryList> lists(3);
  MccResetEntries(lists.data(), 3);
  lists[0].stage[0].master = 1;
  lists[0].stage[0].mode = kMccThreeTap;
  lists[0].stage[0].weights[1] = 6;  // weight 1.0
  lists[1].stage[0].master = 2;
  lists[1].stage[0].mode = kMccThreeTap;
  lists[1].stage[0].weights[1] = 6;
  const auto original = res;
  ApplyStage(res, lists, 0);
  std::vector<MccBlock> blocks = Blocks(res);
  ASSERT_EQ(MccReconstruct(blocks.data(), lists.data(), 3, 64), kMccOk);
  // Includes channel 2, which has no prediction and must come back untouched.
  EXPECT_EQ(res, original);
}

// With {0, 2, 1} channel 0 is a valid master, but 1 and 2 wait for each other; with {1, 0} there
// is nobody to start from. The chain {2, 0, 2} runs 2, then 0, then 1 and must pass.
TEST(MccReconstruct, RefusesStagesItCannotFinish) {
  struct Case {
    const char* name;
    std::vector<int> masters;  // stage 2 of each channel
    int status;
  } cases[] = {
      {"no channel its own master", {1, 0}, kMccNoSelfMaster},
      {"cycle beside a master", {0, 2, 1}, kMccMasterCycle},
      {"master beyond the channels", {0, 5}, kMccBadEntry},
      {"chain", {2, 0, 2}, kMccOk},
  };
  for (const auto& c : cases) {
    const int channels = static_cast<int>(c.masters.size());
    std::vector<std::vector<int32_t>> res(channels, std::vector<int32_t>(16, 1));
    std::vector<MccBlock> blocks = Blocks(res);
    std::vector<MccEntryList> lists(channels);
    MccResetEntries(lists.data(), channels);
    for (int ch = 0; ch < channels; ++ch) {
      // Only stage 2 is filled in and count is not set, so the status depends on the stage entries
      // themselves.
      lists[ch].stage[2].master = c.masters[ch];
      lists[ch].stage[2].mode = c.masters[ch] == ch ? kMccNone : kMccThreeTap;
    }
    EXPECT_EQ(MccReconstruct(blocks.data(), lists.data(), channels, 16), c.status) << c.name;
  }
}

TEST(MccTrial, SlavesKeepWhatMakesThemSmallerAndTheStreamDecodes) {
  std::mt19937 rng(14);
  const int n = 1024, channels = 4;
  const std::vector<int32_t> base = Noise(n, 8000, rng);
  std::vector<std::vector<int32_t>> res(channels);
  res[0] = base;
  // Three taps around the sample itself do not reach a shift of 4, while a six-tap lag, which
  // starts at 3, does.
  res[1] = Shifted(base, 4);  // a shifted copy: six-tap territory
  for (auto& v : res[1]) v += static_cast<int32_t>(rng() % 11) - 5;
  res[2] = std::vector<int32_t>(n, -3);  // constant block
  res[3] = Noise(n, 8000, rng);          // unrelated
  const std::vector<bool> normal = {true, true, false, true};
  const auto original = res;
  std::vector<MccBlock> blocks = Blocks(res, normal);
  std::vector<MccEntryList> lists(channels);
  const MccSyntax syntax = MccSyntaxFor(channels, 44100);

  // Cost of channel c with a given list: its residual as it stands at the moment of the call plus
  // the bits of the list, as bytes. It reads through blocks[c], so it follows changes made in
  // place.
  const MccBlockSize size = [&](int c, const MccEntryList& list) -> int64_t {
    std::vector<uint8_t> buf(256);
    BitWriter w;
    InitBits(buf.data(), buf.size(), 1, w);
    WriteMccEntries(list, c, syntax, w);
    return tool_test::Bytes(tool_test::ResidualBits(blocks[c].residual, n) + BitsWritten(w));
  };
  MccScratch scratch;
  EXPECT_GE(TryMcc(blocks.data(), channels, n, 1, 32, size, lists.data(), scratch), 1);
  // A constant block gets no entries of its own and, as the next check says, serves nobody as
  // master.
  EXPECT_EQ(lists[2].count, 0);
  for (int c : {0, 1, 3}) EXPECT_NE(lists[c].stage[0].master, 2) << c;
  // Either of the channels 0 and 1 may have been predicted from the other, so the checks follow
  // the one that holds an entry, and 1 - slave is its master.
  const int slave = lists[1].count ? 1 : 0;  // one of the two related channels
  ASSERT_EQ(lists[slave].count, 1);
  EXPECT_EQ(lists[slave].stage[0].master, 1 - slave);
  EXPECT_EQ(lists[slave].stage[0].mode, kMccSixTap);
  // The cost without prediction: the untouched residual and the single closing bit of an empty
  // list. The prediction has to save more than 100 bytes on top of its entry.
  const int64_t plain = tool_test::Bytes(tool_test::ResidualBits(original[slave].data(), n) + 1);
  EXPECT_LT(size(slave, lists[slave]), plain - 100);

  // Through the syntax and back.
  std::vector<uint8_t> buf(1024);
  BitWriter w;
  InitBits(buf.data(), buf.size(), 1, w);
  for (int c = 0; c < channels; ++c) WriteMccEntries(lists[c], c, syntax, w);
  BitReader r;
  InitBits(buf.data(), buf.size(), r);
  std::vector<MccEntryList> parsed(channels);
  MccResetEntries(parsed.data(), channels);
  // Reading into fresh lists means the reconstruction rests only on what the bits carried, not on
  // the encoder's lists.
  for (int c = 0; c < channels; ++c) ASSERT_EQ(ReadMccEntries(r, c, syntax, parsed[c]), kMccOk);
  ASSERT_EQ(MccReconstruct(blocks.data(), parsed.data(), channels, n), kMccOk);
  for (int c = 0; c < channels; ++c) EXPECT_EQ(res[c], original[c]) << c;
}

}  // namespace
