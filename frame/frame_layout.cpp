/*
 * Turns the stream's header flags into the layout of its frames, the channel units of a layout and
 * the block spans of each level. LayoutRuleOf ranks the flags once, and the encoder's candidates,
 * the decoder's layout and the largest unit follow from its rule. The functions keep no state, so
 * equal configs give encoder and decoder equal answers.
 */
#include "frame/frame_layout.h"

#include <algorithm>

LayoutRule LayoutRuleOf(const FrameConfig& cfg) {
  // RLS-LMS takes precedence: the decoder reads every frame of an RLS-LMS
  // stream in its layout, whatever the multi-channel flag says.
  if (cfg.rlsLms) return LayoutRule::kRlsLms;
  if (cfg.mcCoding) return cfg.jointStereo ? LayoutRule::kTwoMethods : LayoutRule::kMultiChannel;
  return LayoutRule::kOrdinary;
}

// Tests the flags, not the rule, so an RLS-LMS stream with both flags set has the byte too.
bool HasJsSwitch(const FrameConfig& cfg) { return cfg.mcCoding && cfg.jointStereo; }

int CandidateLayouts(const FrameConfig& cfg, FrameLayout layouts[2]) {
  switch (LayoutRuleOf(cfg)) {
    case LayoutRule::kOrdinary:
      layouts[0] = FrameLayout::kOrdinary;
      return 1;
    case LayoutRule::kMultiChannel:
      layouts[0] = FrameLayout::kMultiChannel;
      return 1;
    case LayoutRule::kTwoMethods:
      layouts[0] = FrameLayout::kOrdinary;
      layouts[1] = FrameLayout::kMultiChannel;
      return 2;
    case LayoutRule::kRlsLms:
      layouts[0] = FrameLayout::kRlsLms;
      return 1;
  }
  return 0;
}

uint8_t JsSwitchFor(FrameLayout layout) {
  return layout == FrameLayout::kMultiChannel ? kJsSwitchMultiChannel : kJsSwitchOrdinary;
}

FrameLayout DecodedLayout(const FrameConfig& cfg, uint8_t jsSwitch) {
  switch (LayoutRuleOf(cfg)) {
    case LayoutRule::kOrdinary: return FrameLayout::kOrdinary;
    case LayoutRule::kMultiChannel: return FrameLayout::kMultiChannel;
    // Any nonzero byte selects multi-channel, not just the 1 that JsSwitchFor gives.
    case LayoutRule::kTwoMethods: return jsSwitch ? FrameLayout::kMultiChannel : FrameLayout::kOrdinary;
    case LayoutRule::kRlsLms: return FrameLayout::kRlsLms;
  }
  return FrameLayout::kOrdinary;
}

bool StartsPair(const FrameConfig& cfg, int c) {
  // With 5 channels, 0 and 2 start pairs and 4 stays single.
  return cfg.jointStereo && c % 2 == 0 && c < cfg.channels - 1;
}

ChannelUnit UnitAt(const FrameConfig& cfg, FrameLayout layout, int c) {
  ChannelUnit u;
  u.first = c;
  if (layout == FrameLayout::kMultiChannel) {
    u.first = 0;
    u.count = cfg.channels;
  } else if (StartsPair(cfg, c)) {
    u.count = 2;
    u.pair = true;
  }
  return u;
}

int MaxUnitChannels(const FrameConfig& cfg) {
  const LayoutRule rule = LayoutRuleOf(cfg);
  if (rule == LayoutRule::kMultiChannel || rule == LayoutRule::kTwoMethods) return std::max(cfg.channels, 1);
  return cfg.jointStereo ? 2 : 1;
}

bool UnitHasBsInfo(const FrameConfig& cfg, FrameLayout layout) {
  return cfg.bsLevel > 0 && layout != FrameLayout::kRlsLms;
}

int BlocksAtLevel(const FrameConfig& cfg, int level, int n) {
  const int len = cfg.frameLength >> level;
  // Rounds up: frameLength 4096 at level 2 gives len 1024, so n = 2500 makes 3523 / 1024 = 3
  // blocks. The level must leave len above 0.
  return (n + len - 1) / len;
}

BlockSpan BlockAtLevel(const FrameConfig& cfg, int level, int b, int n) {
  const int len = cfg.frameLength >> level;
  BlockSpan s;
  s.start = b * len;
  // In that example block 2 starts at 2048 and keeps min(1024, 452) = 452 samples.
  s.length = std::min(len, n - s.start);
  return s;
}
