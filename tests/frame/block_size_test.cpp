// The encoder compares candidate blocks by SizeBlock and writes only the
// chosen ones, so SizeBlock must give WriteBlock's byte count for every
// kind of block in every stream layout.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "frame/block_info.h"
#include "frame/block_syntax.h"
#include "frame/frame_config.h"
#include "tools/mcc_entry.h"

namespace {

// For every mix of layout, length, block kind, residual scale and ra flag, the same BlockInfo is
// written, sized, and written again with the parameters the sizing returned. The fixed seed
// repeats the same blocks on each run, so a failing combination can be reproduced.
TEST(BlockSize, CountedSizeIsTheWrittenSize) {
  std::mt19937 rng(20);
  struct Layout {
    bool bgmc, sbPart, ltp, rlsLms, mcc;
    int resolution, maxOrder;
  };
  const Layout layouts[] = {
      {false, false, false, false, false, 16, 10}, {false, true, false, false, false, 24, 32},
      {true, false, false, false, false, 16, 20},  {true, true, true, false, false, 24, 1023},
      {false, true, true, false, true, 16, 10},    {true, true, false, true, false, 16, 10},
      {true, true, false, false, true, 32, 100},
  };
  for (const Layout& L : layouts) {
    FrameConfig cfg;
    cfg.channels = 3;
    cfg.resolution = cfg.intResolution = L.resolution;
    cfg.frameLength = cfg.bufferLength = 4096;
    cfg.maxOrder = L.maxOrder;
    cfg.adaptiveOrder = true;
    cfg.bgmc = L.bgmc;
    cfg.sbPart = L.sbPart;
    cfg.ltp = L.ltp;
    cfg.rlsLms = L.rlsLms;
    cfg.mcCoding = L.mcc;
    MccEntryList list;
    MccResetEntries(&list, 1);
    list.stage[0] = MccSelfEntry(1);
    // The draw happens only for layouts with mcc set, so such a layout may run with an empty list
    // or with one three-tap entry. Both are valid input to the comparison.
    if (L.mcc && rng() % 2) {
      list.count = 1;
      list.stage[0].master = 2;
      list.stage[0].mode = kMccThreeTap;
    }
    for (int n : {1, 3, 7, 100, 512, 1000, 4096}) {
      for (int kind : {kBlockNormal, kBlockZero, kBlockConstant}) {
        for (int scale : {0, 3, 12, 26}) {
          BlockInfo info;
          info.Allocate(cfg.maxOrder, n);
          info.blockType = static_cast<uint8_t>(kind);
          info.constValue = -5;
          info.difference = rng() % 2;
          info.shift = static_cast<uint16_t>(rng() % 3);
          // Orders run from 0, a block without coefficients, to 11, cut to 10 where maxOrder is
          // 10. With n of 1 or 3 the order can exceed the block length.
          info.optOrder = static_cast<uint16_t>(std::min(cfg.maxOrder, static_cast<int>(rng() % 12)));
          for (int m = 0; m < info.optOrder; ++m) info.quantCoef[m] = static_cast<int32_t>(rng() % 40) - 20;
          // Residuals of one size class with some outliers, and a loud
          // stretch so that sub-blocks differ.
          for (int i = 0; i < n; ++i) {
            // Values are uniform in -span..span, and span is four times larger past the middle.
            // Scale 12 gives 4096 and then 16384; scale 26 reaches 2^28, so 2 * span + 1 still
            // fits in 32 bits.
            const int32_t span = (int32_t(1) << scale) * (i > n / 2 ? 4 : 1);
            info.residual[i] = static_cast<int32_t>(rng() % (2 * static_cast<uint32_t>(span) + 1)) - span;
            // The right shift keeps the sign and leaves about scale + 4 magnitude bits: at scale 0
            // it shifts by 27, giving outliers in -16..15.
            if (rng() % 97 == 0) info.residual[i] = static_cast<int32_t>(rng()) >> (31 - std::min(scale + 4, 31));
          }
          for (bool ra : {false, true}) {
            const MccEntryList* l = L.mcc ? &list : nullptr;
            // All report a buffer too small (-1) until it is large enough.
            const auto grown = [&](auto code, std::vector<uint8_t>& buf) {
              // Each retry starts from a zeroed buffer of twice the size, so nothing of a failed
              // attempt remains.
              buf.assign(64, 0);
              int64_t r;
              while ((r = code(buf)) < 0) buf.assign(buf.size() * 2, 0);
              // Trimming to the returned size lets the vector comparison below check length and
              // bytes together.
              buf.resize(static_cast<size_t>(r));
              return r;
            };
            std::vector<uint8_t> plain, again, scratch;
            ResidualParams params;
            const int64_t written = grown(
                [&](std::vector<uint8_t>& b) { return WriteBlock(cfg, info, n, ra, b.data(), b.size(), l, 1); }, plain);
            // Only the count matters here; scratch is never compared. This call must come before
            // the second write, which reads the params it fills in.
            const int64_t counted = grown(
                [&](std::vector<uint8_t>& b) {
                  return SizeBlock(cfg, info, n, ra, b.data(), b.size(), l, 1, &params);
                },
                scratch);
            // The parameters the sizing chose write the same block.
            grown([&](std::vector<uint8_t>& b) { return WriteBlock(cfg, info, n, ra, b.data(), b.size(), l, 1, &params); },
                  again);
            ASSERT_EQ(again, plain);
            ASSERT_EQ(counted, written) << "bgmc " << L.bgmc << ", W " << L.resolution << ", n " << n << ", kind "
                                        << kind << ", scale " << scale << ", ra " << ra;
          }
        }
      }
    }
  }
}

}  // namespace
