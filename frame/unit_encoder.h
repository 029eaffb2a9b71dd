#pragma once
#include <cstdint>
#include <vector>

#include "frame/block_encoder.h"
#include "frame/byte_buffer.h"
#include "frame/candidate_store.h"
#include "frame/frame_config.h"
#include "frame/frame_layout.h"
#include "frame/level_store.h"
#include "frame/order_plan.h"

// Codes one unit of the ordinary layout, a single channel or a joint-stereo
// pair, at every block-switching level and keeps what is smaller: per block
// position of a pair the difference signal instead of one channel, per unit
// the merged partition, per pair the joint or the independent coding; the
// candidates are compared by their exact sizes, and only the blocks kept are
// written. Then appends the unit's bs_info and blocks. Working memory for one unit at a
// time.
class OrdinaryUnitEncoder {
 public:
  // Lanes of the BlockEncoder a pair uses: its two channels and their difference.
  static constexpr int kLanes = 3;

  explicit OrdinaryUnitEncoder(const FrameConfig& cfg) : cfg_(cfg) {}

  // Working memory for the block-switching search; false when it cannot be had.
  bool Init();

  // x: the frame's n samples of the channel, with readable history before them.
  void CodeSingle(const int32_t* x, int n, bool raFrame, BlockEncoder& blocks, std::vector<uint8_t>& out);

  // xa, xb: the pair's channels; d: their difference xb - xa, with history
  // like the channels. Throws std::bad_alloc when memory runs out.
  void CodePair(const int32_t* xa, const int32_t* xb, const int32_t* d, int n, bool raFrame, BlockEncoder& blocks,
                std::vector<uint8_t>& out);

 private:
  // Analyses and sizes the block of lane at span s, kept as candidate
  // (level, index) with block switching; returns its size in bytes.
  // planned: slot of its order search in plan_.
  int64_t Candidate(BlockEncoder& blocks, int lane, const int32_t* x, BlockSpan s, bool ra, int level, int index,
                    int planned);

  FrameConfig cfg_;
  ByteBuffer block_[kLanes];
  LevelStore joint_;
  LevelStore solo_[2];
  CandidateStore kept_;
  OrderPlan plan_;  // the order searches of all candidates, made before they are analysed
  uint8_t jointLanes_[kMaxBlockSwitchingLevel + 1][kMaxBlocksPerFrame][2] = {};  // the joint coding's two lanes
};
