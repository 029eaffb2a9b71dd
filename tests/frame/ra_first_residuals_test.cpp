// The first residuals of a random-access block are coded with parameters
// that follow from k[0]; these tests hold the encoder to prefixes short
// enough for the decoder's read-ahead (found by the round-trip fuzzer: a
// two-sample 32-bit file gave a block of tens of megabytes that no decoder
// window held, so the stream did not decode).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/residual_params.h"
#include "core/rice.h"
#include "frame/block_info.h"
#include "frame/block_syntax.h"
#include "frame/frame_config.h"

namespace {

uint64_t PrefixBits(int32_t v, int k) {
  if (k > 31) k = 31;
  return RiceCodeBits(v, static_cast<unsigned>(k)) - 1 - static_cast<unsigned>(k);
}

struct Case {
  int intResolution;
  int n;      // block length
  int first;  // first residuals the block carries (min(order, 3, n))
  int32_t e1, e2;
};

const Case kCases[] = {
    {32, 2, 2, INT32_MIN, 0},   {32, 3, 3, INT32_MAX, INT32_MIN}, {24, 2, 2, -(1 << 23), 0},
    {24, 3, 3, 1 << 23, -(1 << 23)}, {16, 3, 3, 1 << 17, -(1 << 17)},  {8, 3, 3, 255, -256},
    {32, 40, 3, 1 << 30, 1 << 29},   {24, 600, 3, -(1 << 24), 1 << 24},
};

TEST(RaFirstResiduals, PrefixesStayShortForRiceAndBgmc) {
  for (const Case& c : kCases) {
    for (bool bgmc : {false, true}) {
      std::vector<int32_t> e(static_cast<size_t>(c.n), 1);
      e[0] = 12345;
      e[1] = c.e1;
      if (c.n > 2) e[2] = c.e2;
      ResidualParams p;
      if (bgmc)
        ChooseBgmcParams(e.data(), c.n, c.first, c.intResolution, c.intResolution, p);
      else
        ChooseRiceParams(e.data(), c.n, c.first, c.intResolution, p);
      SCOPED_TRACE(testing::Message() << "W " << c.intResolution << " n " << c.n << (bgmc ? " BGMC" : " Rice"));
      EXPECT_LE(PrefixBits(e[1], p.s[0] + 3), 1024u);
      if (c.first >= 3) {
        EXPECT_LE(PrefixBits(e[2], p.s[0] + 1), 1024u);
      }
      EXPECT_LE(p.s[0], c.intResolution <= 16 ? 15 : 31);
    }
  }
}

TEST(RaFirstResiduals, ParameterKeptWhenTheFirstResidualsFit) {
  std::vector<int32_t> e(256, 3);
  e[1] = 40;
  e[2] = -20;
  ResidualParams ra, plain;
  ChooseRiceParams(e.data(), 256, 3, 16, ra);
  ChooseRiceParams(e.data() + 3, 253, 0, 16, plain);  // the same values without the first three
  EXPECT_EQ(ra.s[0], plain.s[0]);
}

// The whole block: a short random-access block of extreme values fits the
// decoder's bound and parses back to the same residuals.
TEST(RaFirstResiduals, ShortRandomAccessBlockRoundTrips) {
  for (int resolution : {8, 16, 24, 32}) {
    for (int n : {2, 3}) {
      for (bool bgmc : {false, true}) {
        FrameConfig cfg;
        cfg.channels = 1;
        cfg.frameLength = 64;
        cfg.bufferLength = 64;
        cfg.resolution = cfg.intResolution = resolution;
        cfg.maxOrder = 10;
        cfg.bgmc = bgmc;
        cfg.jointStereo = false;
        BlockInfo info;
        info.Allocate(cfg.maxOrder, 64);
        info.blockType = kBlockNormal;
        info.optOrder = 10;
        const int32_t top = resolution == 32 ? INT32_MAX : (1 << (resolution - 1)) - 1;
        info.residual[0] = -top;
        info.residual[1] = top;
        info.residual[2] = -top;
        std::vector<uint8_t> buf(BlockBufferBound(cfg, n) + 64);
        const int64_t size = WriteBlock(cfg, info, n, true, buf.data(), buf.size());
        SCOPED_TRACE(testing::Message() << "W " << resolution << " n " << n << (bgmc ? " BGMC" : " Rice"));
        ASSERT_GT(size, 0);
        EXPECT_LE(static_cast<size_t>(size), BlockBufferBound(cfg, n));
        BlockInfo back;
        back.Allocate(cfg.maxOrder, 64);
        bool overrun = true;
        BlockFault fault = BlockFault::kMccList;
        EXPECT_EQ(ParseBlock(cfg, buf.data(), static_cast<size_t>(size), n, true, back, overrun, fault),
                  static_cast<size_t>(size));
        EXPECT_FALSE(overrun);
        EXPECT_EQ(fault, BlockFault::kNone);
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) EXPECT_EQ(back.residual[i], info.residual[i]);
      }
    }
  }
}

}  // namespace
