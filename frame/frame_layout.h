#pragma once
#include <cstdint>

#include "frame/frame_config.h"

// How a frame is laid out, decided in one place for the encoder and the
// decoder: the layout of a frame and whether a js_switch byte precedes it,
// the channel units in stream order (pairs by one rule), whether a unit
// starts with bs_info, and where the blocks of every block-switching level
// lie. The frame coders dispatch on FrameLayout (the switch of CodeLayout in
// frame_encoder.cpp and of DecodeLayout in frame_decoder.cpp).
//
// Where the coding tools plug in, each only when its header flag is set:
// - Long-term prediction, per block: in the encoder's block step after the
//   analysis (BlockEncoder::Analyse: tried on the residual, kept only when
//   the block gets smaller, sized with BlockEncoder::Write); in the decoder's
//   ReconstructBlock, on the residual before short-term synthesis (in RLS-LMS
//   frames after and before the cascade, with order 10). Its fields go into
//   WriteBlock and ParseBlock after the coefficients (BlockInfo::ltp).
// - Multi-channel coding: FrameLayout::kMultiChannel, one unit of every
//   channel (UnitAt) behind one bs_info (mcc_unit_encoder.h). The encoder
//   analyses the blocks of all channels of a block position (one BlockInfo
//   each), applies the inter-channel prediction, then writes them; the
//   decoder parses all blocks of a position, undoes the prediction from stage
//   4 down to 0, then reconstructs (BlockDecoder keeps parsing and
//   reconstruction apart for this). The entry lists end every block in
//   WriteBlock and ParseBlock.
// - Two-methods mode: LayoutRule::kTwoMethods. The encoder codes the frame in
//   each layout of CandidateLayouts and keeps the smaller behind its js_switch
//   byte (ties: the later candidate, multi-channel); the decoder reads the
//   byte (DecodedLayout).
// - RLS-LMS: FrameLayout::kRlsLms, no bs_info (UnitHasBsInfo), one block per
//   channel, pairs by the same rule. Its per-channel cascade state lasts from
//   frame to frame and is reset at random-access frames: on the encoder side
//   it travels with the frame job (frame_job.h), on the decoder side it stays
//   in the FrameDecoder.
// - Floating point (FrameConfig::floating): the frame's float section (a
//   32-bit big-endian length, then the bytes) follows the channel data in
//   every layout. The encoder splits the float samples into integer parts
//   and the section in its read stage (FloatStage, float_stage.h), which
//   keeps the state that lasts from frame to frame (multipliers, shifts,
//   retry counters, the dictionary); FrameEncoder::Code appends the job's
//   section. The decoder reads the section after the channel data and
//   rebuilds the float words in FrameDecoder, which keeps its own float
//   state.

// Layout of one frame's channel data.
enum class FrameLayout : uint8_t {
  kOrdinary,      // channels and pairs, each with its own bs_info and blocks
  kMultiChannel,  // one bs_info, then per block position the blocks of channels 0..C-1
  kRlsLms,        // no bs_info, one block per channel over the whole frame
};

// Which layouts the frames of a stream use.
enum class LayoutRule : uint8_t {
  kOrdinary,      // no tool that changes the layout
  kMultiChannel,  // mc_coding without joint_stereo: every frame multi-channel
  kTwoMethods,    // mc_coding with joint_stereo: the js_switch byte of each frame chooses
  kRlsLms,        // RLSLMS: every frame RLS-LMS (after the js_switch byte, if the stream has one)
};

LayoutRule LayoutRuleOf(const FrameConfig& cfg);

// Whether every frame starts with a js_switch byte: mc_coding with joint_stereo.
bool HasJsSwitch(const FrameConfig& cfg);

// js_switch values the encoder writes.
constexpr uint8_t kJsSwitchOrdinary = 0;
constexpr uint8_t kJsSwitchMultiChannel = 1;

// The layouts the encoder codes a frame in, in order; returns their count (1
// or 2). With two, the smaller result is kept and a tie keeps the second.
int CandidateLayouts(const FrameConfig& cfg, FrameLayout layouts[2]);

// The js_switch byte that announces an encoder's choice of layout.
uint8_t JsSwitchFor(FrameLayout layout);

// Decoder: the layout of a frame, given its js_switch byte (ignored when the
// stream has none).
FrameLayout DecodedLayout(const FrameConfig& cfg, uint8_t jsSwitch);

// The channels coded together: a single channel, a pair, or every channel.
struct ChannelUnit {
  int first = 0;      // first channel
  int count = 1;      // number of channels
  bool pair = false;  // a joint-stereo pair (count 2)
};

// Whether channel c starts a pair: joint stereo, c even and below C - 1.
// The pair rule of the ordinary and the RLS-LMS layout.
bool StartsPair(const FrameConfig& cfg, int c);

// The unit that starts at channel c: channel 0 starts the first unit, the
// channel after a unit the next one, until C.
ChannelUnit UnitAt(const FrameConfig& cfg, FrameLayout layout, int c);

// Channels in the largest unit of any layout the stream's frames may have:
// the number of BlockInfos a coder keeps.
int MaxUnitChannels(const FrameConfig& cfg);

// Whether each unit of a frame in this layout starts with bs_info (and may
// switch blocks).
bool UnitHasBsInfo(const FrameConfig& cfg, FrameLayout layout);

// Blocks of block-switching level l (length N0 >> l) in a frame of n
// samples: 2^l, fewer in a short last frame, whose last block is cut at n.
int BlocksAtLevel(const FrameConfig& cfg, int level, int n);

struct BlockSpan {
  int start = 0;
  int length = 0;
};

// Block b of level l in a frame of n samples.
BlockSpan BlockAtLevel(const FrameConfig& cfg, int level, int b, int n);

// Calls visit(level, index, span) for every block of every level 0..bsLevel
// of a frame of n samples, in the order the encoder codes them: level by
// level, each in time order.
template <class Visit>
void ForEachBlock(const FrameConfig& cfg, int n, Visit&& visit) {
  for (int l = 0; l <= cfg.bsLevel; ++l) {
    const int count = BlocksAtLevel(cfg, l, n);
    for (int b = 0; b < count; ++b) visit(l, b, BlockAtLevel(cfg, l, b, n));
  }
}
