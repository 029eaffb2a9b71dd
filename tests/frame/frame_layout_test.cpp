// The frame layout that both coders follow: layout rules from the header
// flags, the js_switch byte, the channel units in stream order and the block
// positions of every level.
#include "frame/frame_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "als/frame_setup.h"

namespace {

// Builds a config from just the header fields the layout depends on. The stream length is fixed at
// 1 << 20 samples, since the block tests pass each frame's own sample count to the calls they
// check.
FrameConfig Config(int channels, bool joint, bool mc, bool rls, int level = 0, int frameLength = 4096) {
  StreamHeader h;
  h.channels = static_cast<uint32_t>(channels);
  h.jointStereo = joint;
  h.mcCoding = mc;
  h.rlsLms = rls;
  h.bsLevel = level;
  h.frameLength = static_cast<uint32_t>(frameLength);
  return FrameConfigFromHeader(h, 1 << 20);
}

// Units of a frame as "first+count" ("p" marks a pair).
std::string Units(const FrameConfig& cfg, FrameLayout layout) {
  // Each step starts where the last unit ended, so the string shows order, coverage and pairing at
  // once. Five joint channels visit c = 0, 2 and 4, then stop at 5, giving "0+2p 2+2p 4+1". A unit
  // with a count of 0 would keep the loop from ending.
  std::string s;
  for (int c = 0; c < cfg.channels;) {
    const ChannelUnit u = UnitAt(cfg, layout, c);
    s += (s.empty() ? "" : " ") + std::to_string(u.first) + "+" + std::to_string(u.count) + (u.pair ? "p" : "");
    c = u.first + u.count;
  }
  return s;
}

TEST(FrameLayout, RulesFromTheHeaderFlags) {
  const struct {
    bool joint, mc, rls;
    LayoutRule rule;
    bool jsSwitch;
    int candidates;
  } cases[] = {
      {false, false, false, LayoutRule::kOrdinary, false, 1},
      {true, false, false, LayoutRule::kOrdinary, false, 1},
      {false, true, false, LayoutRule::kMultiChannel, false, 1},
      {true, true, false, LayoutRule::kTwoMethods, true, 2},
      {false, false, true, LayoutRule::kRlsLms, false, 1},
      {true, true, true, LayoutRule::kRlsLms, true, 1},  // RLS-LMS wins, the byte stays
  };
  // Four channels leave room for pairs, so no rule here comes from having a single channel.
  for (const auto& c : cases) {
    const FrameConfig cfg = Config(4, c.joint, c.mc, c.rls);
    const std::string what = std::string("joint ") + (c.joint ? "1" : "0") + " mc " + (c.mc ? "1" : "0") +
                             " rls " + (c.rls ? "1" : "0");
    EXPECT_EQ(LayoutRuleOf(cfg), c.rule) << what;
    EXPECT_EQ(HasJsSwitch(cfg), c.jsSwitch) << what;
    // Two slots cover the largest candidate count in the table; the return value tells how many
    // were filled.
    FrameLayout layouts[2];
    EXPECT_EQ(CandidateLayouts(cfg, layouts), c.candidates) << what;
  }
}

// The order matters as well as the set: index 0 must be the ordinary layout, whose js_switch byte
// is 0, and index 1 the multi-channel one, whose byte is 1.
TEST(FrameLayout, TwoMethodsCodesOrdinaryThenMultiChannel) {
  const FrameConfig cfg = Config(3, true, true, false);
  FrameLayout layouts[2];
  ASSERT_EQ(CandidateLayouts(cfg, layouts), 2);
  EXPECT_EQ(layouts[0], FrameLayout::kOrdinary);
  EXPECT_EQ(layouts[1], FrameLayout::kMultiChannel);
  EXPECT_EQ(JsSwitchFor(layouts[0]), 0);
  EXPECT_EQ(JsSwitchFor(layouts[1]), 1);
}

TEST(FrameLayout, DecoderReadsTheLayoutFromJsSwitch) {
  const FrameConfig two = Config(2, true, true, false);
  EXPECT_EQ(DecodedLayout(two, 0), FrameLayout::kOrdinary);
  EXPECT_EQ(DecodedLayout(two, 1), FrameLayout::kMultiChannel);
  EXPECT_EQ(DecodedLayout(two, 0x80), FrameLayout::kMultiChannel);  // any non-zero byte
  // Outside the two methods mode the byte does not choose the layout. These cases pass the value
  // that would point to the other one: 0 still gives multi-channel, 1 still gives ordinary.
  EXPECT_EQ(DecodedLayout(Config(2, false, true, false), 0), FrameLayout::kMultiChannel);
  EXPECT_EQ(DecodedLayout(Config(2, true, true, true), 1), FrameLayout::kRlsLms);
  EXPECT_EQ(DecodedLayout(Config(2, true, false, false), 1), FrameLayout::kOrdinary);
}

TEST(FrameLayout, ChannelUnitsInStreamOrder) {
  const struct {
    int channels;
    bool joint;
    FrameLayout layout;
    const char* units;
  } cases[] = {
      {1, true, FrameLayout::kOrdinary, "0+1"},  // a single channel has no joint stereo
      {2, true, FrameLayout::kOrdinary, "0+2p"},
      {2, false, FrameLayout::kOrdinary, "0+1 1+1"},
      {5, true, FrameLayout::kOrdinary, "0+2p 2+2p 4+1"},
      {6, true, FrameLayout::kRlsLms, "0+2p 2+2p 4+2p"},
      {3, false, FrameLayout::kRlsLms, "0+1 1+1 2+1"},
      {5, true, FrameLayout::kMultiChannel, "0+5"},
  };
  // The config's mc and rls flags stay false even for the other layouts, so the units must follow
  // from the layout argument, the channel count and the joint flag.
  for (const auto& c : cases)
    EXPECT_EQ(Units(Config(c.channels, c.joint, false, false), c.layout), c.units) << c.channels << " channels";
}

TEST(FrameLayout, LanesAndBsInfo) {
  EXPECT_EQ(MaxUnitChannels(Config(6, true, false, false)), 2);
  EXPECT_EQ(MaxUnitChannels(Config(6, false, false, false)), 1);
  // The two methods mode may code a frame either way, so the bound is the larger unit: all 6
  // channels, not the pair's 2.
  EXPECT_EQ(MaxUnitChannels(Config(6, true, true, false)), 6);
  EXPECT_EQ(MaxUnitChannels(Config(6, false, false, true)), 1);
  EXPECT_TRUE(UnitHasBsInfo(Config(2, true, false, false, 3), FrameLayout::kOrdinary));
  EXPECT_TRUE(UnitHasBsInfo(Config(2, true, false, false, 3), FrameLayout::kMultiChannel));
  // RLS-LMS units carry no block-switching info even though the level is 3; in the next case level
  // 0 alone rules it out.
  EXPECT_FALSE(UnitHasBsInfo(Config(2, true, false, true, 3), FrameLayout::kRlsLms));
  EXPECT_FALSE(UnitHasBsInfo(Config(2, true, false, false, 0), FrameLayout::kOrdinary));
}

TEST(FrameLayout, BlockPositionsOfEveryLevel) {
  const FrameConfig cfg = Config(1, false, false, false, 3, 4096);
  // Full frame: 2^l blocks of 4096 >> l.
  for (int l = 0; l <= 3; ++l) {
    // Stops on a wrong count, because the index of the last block below is derived from it.
    ASSERT_EQ(BlocksAtLevel(cfg, l, 4096), 1 << l);
    // At level 3 this is block 7, which starts at 7 * 512 = 3584 and ends at 4096.
    const BlockSpan last = BlockAtLevel(cfg, l, (1 << l) - 1, 4096);
    EXPECT_EQ(last.start + last.length, 4096) << "level " << l;
    EXPECT_EQ(last.length, 4096 >> l) << "level " << l;
  }
  // Last frame of 1000 samples: level 2 has blocks of 1024, one of them cut.
  EXPECT_EQ(BlocksAtLevel(cfg, 2, 1000), 1);
  // The count rounds up, so a frame shorter than one block still has a block, cut to the frame's
  // 1000 samples.
  EXPECT_EQ(BlockAtLevel(cfg, 2, 0, 1000).length, 1000);
  // 3000 samples at level 3 (blocks of 512): five whole and one of 440.
  ASSERT_EQ(BlocksAtLevel(cfg, 3, 3000), 6);
  // The start counts whole blocks, 5 * 512 = 2560; only the length is cut, to 3000 - 2560 = 440.
  EXPECT_EQ(BlockAtLevel(cfg, 3, 5, 3000).start, 2560);
  EXPECT_EQ(BlockAtLevel(cfg, 3, 5, 3000).length, 440);
}

}  // namespace
