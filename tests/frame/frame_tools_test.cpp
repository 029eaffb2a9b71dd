// The frame coders with long-term prediction and multi-channel coding: the
// tools shrink the streams they are meant for, the two methods mode keeps
// the smaller frame (a tie goes to multi-channel coding), and the decoder
// refuses multi-channel data it cannot undo.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/bit_writer.h"
#include "frame/block_encoder.h"
#include "frame/block_info.h"
#include "frame/block_syntax.h"
#include "frame/frame_decoder.h"
#include "frame/frame_encoder.h"
#include "frame/frame_layout.h"
#include "tools/mcc_syntax.h"

#include "frame_codec_support.h"

namespace {

using namespace frame_test;
// (Inside a TEST, Setup names the fixture hook of GoogleTest.)
using Case = frame_test::Setup;

// The whole stream of a setup's signal.
std::vector<uint8_t> Encode(const Case& t, const std::vector<std::vector<int32_t>>& x) {
  const FrameConfig cfg = FrameConfigFromHeader(HeaderFor(t), t.samples);
  std::vector<FrameJob> jobs = ReadJobs(cfg, t, x);
  return CodeInOrder(cfg, t, jobs);
}

size_t EncodedSize(const Case& t, Signal signal) {
  return Encode(t, MakeSignal(signal, t.channels, t.samples, t.bits, 77)).size();
}

TEST(FrameTools, EachToolShrinksTheSignalItIsMeantFor) {
  // name   ch bits  N0   g  ord  adapt  bgmc   lsb    joint  ra sig        samples
  const Case plain{"plain", 4, 16, 2048, 2, 10, false, false, false, false, 0, kMusic, 12000};
  Case ltp = plain;
  ltp.ltp = true;
  EXPECT_LT(EncodedSize(ltp, kPeriodic), EncodedSize(plain, kPeriodic)) << "long-term prediction";
  Case mcc = plain;
  mcc.groups = 1;
  EXPECT_LT(EncodedSize(mcc, kCorrelated), EncodedSize(plain, kCorrelated)) << "multi-channel coding";
  // The two methods mode pays one byte per frame and takes the multi-channel
  // frames only where they are smaller.
  Case joint = plain;
  joint.joint = true;
  Case two = joint;
  two.groups = 1;
  const size_t frames = 12000 / 2048 + 1;
  for (Signal s : {kCorrelated, kMusic, kNoise}) {
    EXPECT_LE(EncodedSize(two, s), EncodedSize(joint, s) + frames) << "two methods, signal " << s;
    EXPECT_LE(EncodedSize(two, s), EncodedSize(mcc, s) + frames) << "two methods, signal " << s;
  }
}

// One frame of two channels: channel 1 a noisy multiple of channel 0, so
// that joint stereo and multi-channel coding both have something to gain.
std::vector<std::vector<int32_t>> PairFrame(uint32_t seed, int n) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> amp(20, 4000), noise(-40, 40);
  const double gain = 0.3 + 0.1 * (seed % 13);
  std::vector<std::vector<int32_t>> x(2, std::vector<int32_t>(static_cast<size_t>(n)));
  const int a = amp(rng);
  for (int i = 0; i < n; ++i) {
    x[0][i] = std::uniform_int_distribution<int>(-a, a)(rng);
    x[1][i] = static_cast<int32_t>(gain * x[0][i]) + noise(rng);
  }
  return x;
}

TEST(FrameTools, TwoMethodsKeepTheSmallerFrameAndTiesGoToMultiChannel) {
  // name   ch bits  N0   g  ord  adapt  bgmc   lsb    joint  ra sig     samples z ltp rate groups
  const Case two{"two", 2, 16, 64, 1, 4, false, false, false, true, 1, kNoise, 64, 0, false, 44100, 1};
  Case ordinary = two;
  ordinary.groups = 0;
  Case multi = two;
  multi.joint = false;
  int ties = 0, ordinaryWins = 0, multiWins = 0;
  for (uint32_t seed = 0; seed < 400; ++seed) {
    const int n = 8 + static_cast<int>(seed % 9) * 7;
    Case t = two, o = ordinary, m = multi;
    t.samples = o.samples = m.samples = n;
    const auto x = PairFrame(seed, n);
    const std::vector<uint8_t> chosen = Encode(t, x), a = Encode(o, x), b = Encode(m, x);
    ASSERT_FALSE(chosen.empty());
    const bool multiKept = b.size() <= a.size();
    std::vector<uint8_t> want{multiKept ? kJsSwitchMultiChannel : kJsSwitchOrdinary};
    want.insert(want.end(), multiKept ? b.begin() : a.begin(), multiKept ? b.end() : a.end());
    EXPECT_EQ(chosen, want) << "seed " << seed << ": ordinary " << a.size() << " bytes, multi-channel " << b.size();
    (a.size() == b.size() ? ties : multiKept ? multiWins : ordinaryWins)++;
  }
  // The frames cover all three outcomes, equal sizes included.
  EXPECT_GT(ties, 0);
  EXPECT_GT(ordinaryWins, 0);
  EXPECT_GT(multiWins, 0);
}

}  // namespace

namespace {

using namespace frame_test;

// A multi-channel frame of zero blocks of 16 samples, one per channel, each
// ending with the entry list the case gives it (raw bits for lists no
// encoder writes), decoded by FrameDecoder.
struct ListBits {
  std::vector<MccEntryList> lists;  // written with WriteMccEntries
  std::vector<std::pair<uint32_t, unsigned>> raw;  // or, for channel `rawChannel`, these bits
  int rawChannel = -1;
};

int DecodeZeroFrame(int channels, const ListBits& l, bool ltpDamage = false) {
  StreamHeader h;
  h.channels = static_cast<uint32_t>(channels);
  h.frameLength = 16;
  h.maxOrder = 4;
  h.mcCoding = true;
  h.ltp = true;
  const FrameConfig cfg = FrameConfigFromHeader(h, 16);
  std::vector<uint8_t> frame;
  for (int c = 0; c < channels; ++c) {
    BlockInfo info;
    info.Allocate(cfg.maxOrder, 16);
    info.blockType = kBlockZero;
    if (ltpDamage && c == 0) {
      // A normal block whose middle LTP tap names no table entry.
      info.blockType = kBlockNormal;
      info.optOrder = 4;
      info.ltp.ltpEnabled = 1;
      info.ltp.ltpGainCode[2] = 16;
    }
    uint8_t buf[512] = {};
    int64_t size;
    if (c == l.rawChannel) {
      buf[0] = 0;  // the zero block, then the bits in a stream of their own
      BitWriter w;
      InitBits(buf + 1, sizeof buf - 1, 1, w);
      for (const auto& b : l.raw) PutBits(b.first, b.second, w);
      size = 1 + static_cast<int64_t>(FinishBits(w));
    } else {
      size = WriteBlock(cfg, info, 16, false, buf, sizeof buf, &l.lists[static_cast<size_t>(c)], c);
    }
    frame.insert(frame.end(), buf, buf + size);
  }
  StreamFile file("frame_tools_lists.bin", frame);
  EXPECT_TRUE(file.Opened());
  FrameDecoder dec;
  EXPECT_TRUE(dec.Init(cfg));
  return dec.DecodeFrame(file.Window(), 16, false);
}

std::vector<MccEntryList> Masters(const std::vector<int>& masters) {
  const int channels = static_cast<int>(masters.size());
  std::vector<MccEntryList> lists(masters.size());
  MccResetEntries(lists.data(), channels);
  for (int c = 0; c < channels; ++c) {
    if (masters[c] == c) continue;
    lists[c].count = 1;
    lists[c].stage[0].master = masters[c];
    lists[c].stage[0].mode = kMccThreeTap;
  }
  return lists;
}

ListBits Lists(const std::vector<int>& masters) { return ListBits{Masters(masters), {}, -1}; }

TEST(FrameTools, DecoderRefusesMultiChannelDataItCannotUndo) {
  // A chain out of index order decodes: 0 from 1, 1 from 2.
  EXPECT_EQ(DecodeZeroFrame(3, Lists({1, 2, 2})), kDecoded);
  EXPECT_EQ(DecodeZeroFrame(2, Lists({0, 0})), kDecoded);
  EXPECT_EQ(DecodeZeroFrame(2, Lists({1, 0})), kInvalidBitStream) << "no channel its own master";
  EXPECT_EQ(DecodeZeroFrame(3, Lists({0, 2, 1})), kInvalidBitStream) << "a cycle beside a master";
  EXPECT_EQ(DecodeZeroFrame(3, Lists({0, 3, 2})), kInvalidBitStream) << "a master beyond the channels";
  // Six entries of channel 1 (each a 0 bit and its own index), then the end bit.
  ListBits six{Masters({0, 1, 2}), {}, 1};
  for (int i = 0; i < 6; ++i) six.raw.push_back({1, 3});  // 0 bit, index 01
  six.raw.push_back({1, 1});
  EXPECT_EQ(DecodeZeroFrame(3, six), kInvalidBitStream) << "six entries";
  ListBits five = six;
  five.raw.erase(five.raw.begin());
  EXPECT_EQ(DecodeZeroFrame(3, five), kDecoded) << "five entries";
  // Damaged long-term prediction codes are damage, not refused MCC data.
  EXPECT_EQ(DecodeZeroFrame(2, Lists({0, 1}), true), kDamaged);
}

}  // namespace

namespace {

using namespace frame_test;

// The block step hands out a lane's block again when it is written again as
// it stands (sized in a trial, then written): the bytes are always those a
// fresh write of the lane gives, with and without an entry list, whether the
// long-term prediction trial kept the tool or not.
TEST(FrameTools, BlocksWrittenAgainAreTheBytesOfAFreshWrite) {
  StreamHeader h;
  h.channels = 2;
  h.frameLength = 1024;
  h.maxOrder = 10;
  h.ltp = true;
  h.mcCoding = true;
  const FrameConfig cfg = FrameConfigFromHeader(h, 1 << 20);
  BlockEncoder blocks;
  ASSERT_TRUE(blocks.Init(cfg, EncoderOptions(), 2));
  MccEntryList lists[2];
  int kept = 0, plain = 0;
  for (Signal sig : {kPeriodic, kNoise, kMusic, kSilence}) {
    const auto x = MakeSignal(sig, 1, 1024 + 16, 16, 3);
    for (int n : {1024, 256, 5}) {
      for (int lane = 0; lane < 2; ++lane) {
        for (bool withList : {false, true}) {
          MccResetEntries(lists, 2);
          const MccEntryList* list = withList ? &lists[lane] : nullptr;
          blocks.Analyse(lane, x[0].data() + 16, n, lane == 0, list, lane);
          const BlockInfo& info = blocks.Lane(lane);
          (info.ltp.ltpEnabled ? kept : plain)++;
          std::vector<uint8_t> fresh(BlockBufferBound(cfg, n) + 64);
          const int64_t size = WriteBlock(cfg, info, n, lane == 0, fresh.data(), fresh.size(), list, lane);
          fresh.resize(static_cast<size_t>(size));
          ByteBuffer out;
          for (int again = 0; again < 2; ++again) {
            ASSERT_EQ(blocks.Write(lane, n, lane == 0, out, list, lane), size);
            EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.size()), fresh)
                << "signal " << sig << " n " << n << " lane " << lane << (withList ? " with list" : "");
          }
        }
      }
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_GT(plain, 0);
}

}  // namespace
