#pragma once
#include <cstdint>
#include <vector>

#include "frame/block_encoder.h"
#include "frame/byte_buffer.h"
#include "frame/frame_config.h"
#include "frame/level_store.h"
#include "frame/order_plan.h"
#include "tools/mcc_entry.h"
#include "tools/mcc_trial.h"

class FrameJob;

// Codes a frame in the multi-channel layout: every channel on one block
// partition. At each block position of every block-switching level all
// channels are analysed (with the long-term prediction trial), then the
// inter-channel prediction is tried on their residuals (TryMcc), then the
// blocks of channels 0..C-1 are written, each with its entry list; the size
// of a position is the sum over the channels. One merge over these sums
// gives the frame's bs_info. Working memory for one frame at a time.
class MultiChannelUnitEncoder {
 public:
  // Lanes of the BlockEncoder: one per channel.
  MultiChannelUnitEncoder(const FrameConfig& cfg, const EncoderOptions& options);

  // Working memory for the order searches of a frame, in streams whose frames
  // may take this layout; false when it cannot be had.
  bool Init();

  // Appends the frame's bs_info and blocks. Throws std::bad_alloc when
  // memory runs out.
  void Code(const FrameJob& job, BlockEncoder& blocks, std::vector<uint8_t>& out);

 private:
  // The blocks of all channels at [start, start + n) into position_, their
  // order searches in plan_ from slot `planned` on.
  void CodePosition(const FrameJob& job, int start, int n, bool raBlock, BlockEncoder& blocks, int planned);

  FrameConfig cfg_;
  int groups_;
  LevelStore levels_;
  ByteBuffer block_, position_;
  std::vector<MccBlock> mcc_;
  std::vector<MccEntryList> lists_;
  MccScratch scratch_;
  OrderPlan plan_;  // the order searches of all blocks of a frame, made before they are analysed
};
