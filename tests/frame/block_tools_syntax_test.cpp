// The tools' fields in a block: long-term prediction after the coefficients
// of a normal block, the multi-channel entry list at the end of every block
// of a multi-channel frame (zero and constant blocks included).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frame/block_info.h"
#include "frame/block_syntax.h"
#include "frame/frame_config.h"
#include "tools/mcc_entry.h"

namespace {

// Multi-channel coding is on in each configuration, so whether a block carries an entry list
// depends on the list pointer given to Write. The frame length of 256 bounds the block lengths
// used below.
FrameConfig Config(int channels, int32_t rate, bool ltp) {
  FrameConfig cfg;
  cfg.channels = channels;
  cfg.frameLength = cfg.bufferLength = 256;
  cfg.sampleRate = rate;
  cfg.maxOrder = 10;
  cfg.adaptiveOrder = true;
  cfg.ltp = ltp;
  cfg.mcCoding = true;
  return cfg;
}

int64_t Write(const FrameConfig& cfg, const BlockInfo& info, int n, const MccEntryList* list, int channel,
              std::vector<uint8_t>& out) {
  // The buffer has 64 bytes beyond the bound and is then cut to the coded size. A failed write
  // leaves it empty, while the raw result is still returned for the caller to check.
  out.assign(BlockBufferBound(cfg, n) + 64, 0);
  const int64_t size = WriteBlock(cfg, info, n, false, out.data(), out.size(), list, channel);
  out.resize(static_cast<size_t>(size > 0 ? size : 0));
  return size;
}

// Each block is written without a list and then with an empty one; the list must add exactly one
// byte.
TEST(BlockToolsSyntax, ZeroAndConstantBlocksEndWithTheListInTheirOwnByte) {
  const FrameConfig cfg = Config(2, 44100, true);
  MccEntryList empty;
  MccResetEntries(&empty, 1);
  BlockInfo info;
  info.Allocate(cfg.maxOrder, 256);
  std::vector<uint8_t> out;
  info.blockType = kBlockZero;
  EXPECT_EQ(Write(cfg, info, 256, nullptr, 0, out), 1);
  EXPECT_EQ(Write(cfg, info, 256, &empty, 0, out), 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x80}));  // the closing 1 bit alone
  info.blockType = kBlockConstant;
  info.constValue = -2;
  EXPECT_EQ(Write(cfg, info, 256, nullptr, 0, out), 3);
  EXPECT_EQ(Write(cfg, info, 256, &empty, 0, out), 4);
  // The constant -2 is stored as 0xFFFE with the high byte first, after the 0x40 header byte; 0x80
  // is the list.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x40, 0xFF, 0xFE, 0x80}));
}

// Writes a normal block for each rate, tap mode and LTP setting, parses it into fresh structures
// and compares the fields. The rate matters because both lag ranges are computed from it.
TEST(BlockToolsSyntax, LongTermPredictionAndEntryListsRoundTrip) {
  std::mt19937 rng(5);
  for (int32_t rate : {44100, 96000, 192000}) {
    for (int mode : {int{kMccNone}, int{kMccThreeTap}, int{kMccSixTap}}) {
      for (bool ltpOn : {false, true}) {
        const FrameConfig cfg = Config(5, rate, true);
        const int n = 200;
        BlockInfo info;
        info.Allocate(cfg.maxOrder, n);
        info.blockType = kBlockNormal;
        info.optOrder = 7;
        for (int m = 0; m < 7; ++m) info.quantCoef[m] = static_cast<int32_t>(rng() % 40) - 20;
        for (int i = 0; i < n; ++i) info.residual[i] = static_cast<int32_t>(rng() % 601) - 300;
        info.ltp.ltpEnabled = ltpOn;
        if (ltpOn) {
          // One below the range is the top of the lag codes, so a field too narrow for this rate
          // would lose bits.
          info.ltp.ltpLagCode = static_cast<int16_t>(LtpLagRange(rate) - 1);
          // The five gains all differ, so taps read back in the wrong order would fail the
          // comparison.
          const int16_t gains[kLtpTaps] = {-8, 3, 15, 0, 8};
          for (int j = 0; j < kLtpTaps; ++j) info.ltp.ltpGainCode[j] = gains[j];
        }
        MccEntryList list;
        MccResetEntries(&list, 1);
        // The self entry names channel 3, the same channel passed to Write and ParseBlock; master
        // 4 is the last of the five channels.
        list.stage[0] = MccSelfEntry(3);
        if (mode != kMccNone) {
          list.count = 1;
          list.stage[0].master = 4;
          list.stage[0].mode = static_cast<int16_t>(mode);
          // Six-tap entries exercise a negative lag that grows with the rate, three-tap entries a
          // weight changed from its reset value.
          if (mode == kMccSixTap) list.stage[0].lag = -(MccLagRange(rate) + 2);  // weights stay at 16
          else list.stage[0].weights[0] = 31;
        }
        std::vector<uint8_t> out;
        const int64_t size = Write(cfg, info, n, &list, 3, out);
        SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << mode << ", LTP " << ltpOn);
        ASSERT_GT(size, 0);

        BlockInfo back;
        back.Allocate(cfg.maxOrder, n);
        MccEntryList read;
        MccResetEntries(&read, 1);
        // Both outputs start at the opposite of the expected result, so the checks fail if
        // ParseBlock leaves either one unset.
        bool overrun = true;
        BlockFault fault = BlockFault::kMccList;
        // The returned size must equal the written size, which shows that parsing also consumed
        // the list at the end of the block.
        EXPECT_EQ(ParseBlock(cfg, out.data(), out.size(), n, false, back, overrun, fault, &read, 3),
                  static_cast<size_t>(size));
        EXPECT_FALSE(overrun);
        EXPECT_EQ(fault, BlockFault::kNone);
        EXPECT_EQ(back.optOrder, 7);
        EXPECT_EQ(std::vector<int32_t>(back.residual, back.residual + n),
                  std::vector<int32_t>(info.residual, info.residual + n));
        // These comparisons also run with LTP off, where the parsed lag and gains must equal the
        // ones info was left with after Allocate.
        EXPECT_EQ(back.ltp.ltpEnabled, info.ltp.ltpEnabled);
        EXPECT_EQ(back.ltp.ltpLagCode, info.ltp.ltpLagCode);
        for (int j = 0; j < kLtpTaps; ++j) EXPECT_EQ(back.ltp.ltpGainCode[j], info.ltp.ltpGainCode[j]) << j;
        // A wrong count stops the test here, before stage[0] is read as a coded entry.
        ASSERT_EQ(read.count, mode == kMccNone ? 0 : 1);
        if (mode != kMccNone) {
          EXPECT_EQ(read.stage[0].master, 4);
          EXPECT_EQ(read.stage[0].mode, mode);
          EXPECT_EQ(read.stage[0].lag, list.stage[0].lag);
          for (int k = 0; k < kMccWeights; ++k) EXPECT_EQ(read.stage[0].weights[k], list.stage[0].weights[k]) << k;
        }

      }
    }
  }
}

}  // namespace
