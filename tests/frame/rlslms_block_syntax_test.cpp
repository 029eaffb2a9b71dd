// Blocks of an RLS-LMS stream: no order and no coefficients, order 10 for
// the first residuals and long-term prediction, the RLS-LMS fields after the
// residual in every block (zero and constant blocks too, from the byte after
// them), and the LTP fields after the place of the coefficients.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "frame/block_info.h"
#include "frame/block_syntax.h"
#include "frame/frame_config.h"
#include "support/bit_string.h"
#include "tools/rlslms_tables.h"

namespace {

using test_support::BitString;

FrameConfig RlsLmsConfig(int resolution, bool bgmc, bool ltp) {
  FrameConfig cfg;
  cfg.channels = 2;
  cfg.frameLength = cfg.bufferLength = 2048;
  cfg.resolution = cfg.intResolution = resolution;
  cfg.maxOrder = 20;
  cfg.adaptiveOrder = true;  // ignored: an RLS-LMS block has no order field
  cfg.bgmc = bgmc;
  cfg.rlsLms = true;
  cfg.ltp = ltp;
  return cfg;
}

// Mode 2 at 44.1 kHz, the set of the first block of a -z2 run.
const RlsLmsParams& Mode2() { return RlsLmsModeTable[0][1]; }

// The fields of a block carrying extension flags 7 and the mode-2 set, joint
// bit 1: joint, present, flags 7, n_1/2 = 6, C-2 = 3, order codes 23 19 6,
// lambda 99 999, mu codes 22 22 22, sigma/16777 = 1.
const char kMode2Fields[] =
    "1" "1" "111" "0110" "011" "10111" "10011" "00110" "0001100011" "1111100111" "10110" "10110" "10110" "001";

struct Written {
  std::vector<uint8_t> bytes;
};

Written Write(const FrameConfig& cfg, const BlockInfo& info, int n, bool ra) {
  Written w;
  w.bytes.resize(BlockBufferBound(cfg, n) + 64);
  const int64_t size = WriteBlock(cfg, info, n, ra, w.bytes.data(), w.bytes.size());
  EXPECT_GT(size, 0);
  w.bytes.resize(static_cast<size_t>(size > 0 ? size : 0));
  return w;
}

void SetFields(BlockInfo& info, uint8_t joint, uint8_t flags) {
  info.rlsLms.jointBit = joint;
  info.rlsLms.extensionFlags = flags;
  info.rlsLms.extensionPresent = flags != 0;
  info.rlsLmsParams = Mode2();
}

TEST(RlsLmsBlockSyntax, ZeroAndConstantBlocksCarryTheFieldsFromTheNextByte) {
  const struct {
    const char* what;
    uint8_t type;
    int32_t value;
    int resolution;
    const char* head;  // the block's bytes before the fields, as bits
  } cases[] = {
      {"zero", kBlockZero, 0, 16, "00000000"},
      {"constant 16", kBlockConstant, -2, 16, "01000000" "1111111111111110"},
      {"constant 8", kBlockConstant, -128, 8, "01000000" "00000000"},
      {"constant 24", kBlockConstant, 5, 24, "01000000" "000000000000000000000101"},
  };
  for (const auto& c : cases) {
    for (uint8_t flags : {uint8_t{0}, kRlsLmsExtensionAll}) {
      SCOPED_TRACE(testing::Message() << c.what << ", flags " << int{flags});
      const FrameConfig cfg = RlsLmsConfig(c.resolution, false, true);
      BlockInfo info;
      info.Allocate(cfg.maxOrder, 64);
      info.blockType = c.type;
      info.constValue = c.value;
      SetFields(info, 1, flags);
      const Written w = Write(cfg, info, 64, true);
      const std::string head = c.head;
      const std::string fields = flags ? kMode2Fields : "10";
      // Whole bytes: the head, then the fields padded with zero bits.
      const size_t fieldBytes = (fields.size() + 7) / 8;
      ASSERT_EQ(w.bytes.size(), head.size() / 8 + fieldBytes);
      EXPECT_EQ(BitString(w.bytes.data(), w.bytes.size() * 8),
                head + fields + std::string(fieldBytes * 8 - fields.size(), '0'));

      BlockInfo back;
      back.Allocate(cfg.maxOrder, 64);
      bool overrun = true;
      BlockFault fault = BlockFault::kNone;
      EXPECT_EQ(ParseBlock(cfg, w.bytes.data(), w.bytes.size(), 64, true, back, overrun, fault), w.bytes.size());
      EXPECT_FALSE(overrun);
      EXPECT_EQ(back.blockType, c.type);
      EXPECT_EQ(back.constValue, c.value);
      EXPECT_EQ(back.rlsLms.jointBit, 1);
      EXPECT_EQ(back.rlsLms.extensionPresent, flags != 0);
      if (flags) {
        EXPECT_TRUE(back.rlsLmsParams == Mode2());
      }
    }
  }
}

// A normal block: type, js_block, ec_sub, k[0], shift 0, no order or
// coefficients, then (with LTP) the switch, then the residual.
TEST(RlsLmsBlockSyntax, NormalBlockHasNoOrderAndNoCoefficients) {
  const FrameConfig cfg = RlsLmsConfig(16, false, true);
  BlockInfo info;
  info.Allocate(cfg.maxOrder, 64);
  info.blockType = kBlockNormal;
  info.optOrder = 10;
  for (int i = 0; i < 16; ++i) info.residual[i] = 0;
  SetFields(info, 0, 0);
  const Written w = Write(cfg, info, 16, false);
  // 1 1-bit type, js 0, ec_sub 0, k 0000, shift 0, LTP switch 0, sixteen
  // zero codes "0" (k = 0), joint 0, present 0.
  const std::string want = std::string("1") + "0" + "0" + "0000" + "0" + "0" + std::string(16, '0') + "00";
  ASSERT_EQ(w.bytes.size(), (want.size() + 7) / 8);
  EXPECT_EQ(BitString(w.bytes.data(), want.size()), want);
}

// Round trips of normal blocks: the first three residuals of a random-access
// block (order 10), the LTP fields, the RLS-LMS fields with and without the
// extension, Rice and BGMC.
TEST(RlsLmsBlockSyntax, NormalBlocksRoundTrip) {
  std::mt19937 rng(5);
  for (bool bgmc : {false, true}) {
    for (bool ltp : {false, true}) {
      for (bool ra : {false, true}) {
        for (uint8_t flags : {uint8_t{0}, kRlsLmsExtensionAll}) {
          SCOPED_TRACE(testing::Message() << "BGMC " << bgmc << " LTP " << ltp << " RA " << ra << " flags "
                                          << int{flags});
          const FrameConfig cfg = RlsLmsConfig(24, bgmc, ltp);
          const int n = 1024;
          BlockInfo info;
          info.Allocate(cfg.maxOrder, n);
          info.blockType = kBlockNormal;
          info.optOrder = 10;
          std::normal_distribution<double> noise(0, 3000);
          for (int i = 0; i < n; ++i) info.residual[i] = static_cast<int32_t>(noise(rng));
          info.residual[0] = 1 << 22;  // a first residual far from the rest
          if (ltp) {
            info.ltp.ltpEnabled = 1;
            info.ltp.ltpLagCode = 37;
            const int16_t gains[kLtpTaps] = {-3, 2, 9, 0, 8};
            for (int t = 0; t < kLtpTaps; ++t) info.ltp.ltpGainCode[t] = gains[t];
          }
          SetFields(info, 1, flags);
          const Written w = Write(cfg, info, n, ra);
          BlockInfo back;
          back.Allocate(cfg.maxOrder, n);
          back.rlsLmsParams = RlsLmsFallbackParams;  // the set in force before the block
          bool overrun = true;
          BlockFault fault = BlockFault::kNone;
          ASSERT_EQ(ParseBlock(cfg, w.bytes.data(), w.bytes.size(), n, ra, back, overrun, fault), w.bytes.size());
          EXPECT_FALSE(overrun);
          EXPECT_EQ(back.optOrder, 10);
          EXPECT_EQ(back.shift, 0);
          for (int i = 0; i < n; ++i) ASSERT_EQ(back.residual[i], info.residual[i]) << i;
          if (ltp) {
            EXPECT_EQ(back.ltp.ltpEnabled, 1);
            EXPECT_EQ(back.ltp.ltpLagCode, 37);
            for (int t = 0; t < kLtpTaps; ++t) EXPECT_EQ(back.ltp.ltpGainCode[t], info.ltp.ltpGainCode[t]);
          }
          EXPECT_EQ(back.rlsLms.jointBit, 1);
          EXPECT_EQ(back.rlsLms.extensionPresent, flags != 0);
          EXPECT_TRUE(back.rlsLmsParams == (flags ? Mode2() : RlsLmsFallbackParams));
        }
      }
    }
  }
}

// The first residuals of a random-access block count order 10: three of
// them, even where the same block of an ordinary stream with order 1 would
// carry one.
TEST(RlsLmsBlockSyntax, RandomAccessBlockCarriesThreeFirstResiduals) {
  FrameConfig plain = RlsLmsConfig(16, false, false);
  plain.rlsLms = false;
  plain.adaptiveOrder = false;
  plain.maxOrder = 0;
  const FrameConfig rls = RlsLmsConfig(16, false, false);
  BlockInfo info;
  info.Allocate(20, 64);
  info.blockType = kBlockNormal;
  for (int i = 0; i < 64; ++i) info.residual[i] = 0;
  info.residual[0] = 100;
  info.residual[1] = -50;
  info.residual[2] = 25;
  SetFields(info, 0, 0);
  info.optOrder = 0;
  const Written none = Write(plain, info, 64, true);
  info.optOrder = 10;
  const Written three = Write(rls, info, 64, true);
  // Order 0: the three values in the residual at k; order 10 codes them
  // apart with their own parameters. Either way the parse gives them back.
  const std::pair<FrameConfig, const Written*> streams[] = {{plain, &none}, {rls, &three}};
  for (const auto& [cfg, w] : streams) {
    BlockInfo back;
    back.Allocate(20, 64);
    bool overrun = true;
    BlockFault fault = BlockFault::kNone;
    ASSERT_EQ(ParseBlock(cfg, w->bytes.data(), w->bytes.size(), 64, true, back, overrun, fault), w->bytes.size());
    EXPECT_EQ(back.residual[0], 100);
    EXPECT_EQ(back.residual[1], -50);
    EXPECT_EQ(back.residual[2], 25);
  }
  // k[0] from the 61 zeros is 0; e[0] at W - 4 = 12 bits: prefix 0, sign 1,
  // 100 in 11 bits.
  const std::string bits = BitString(three.bytes.data(), 8 * three.bytes.size());
  EXPECT_EQ(bits.substr(0, 8), "1" "0" "0" "0000" "0");
  EXPECT_EQ(bits.substr(8, 13), "0" "1" "00001100100");
}

}  // namespace
