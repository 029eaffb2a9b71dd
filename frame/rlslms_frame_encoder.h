#pragma once
#include <cstdint>
#include <vector>

#include "frame/block_encoder.h"
#include "frame/byte_buffer.h"
#include "frame/frame_config.h"
#include "tools/ltp_state.h"

class FrameJob;

// Codes a frame in the RLS-LMS layout: one block per channel over the whole
// frame, no bs_info, the single channels and joint-stereo pairs in channel
// order through the cascades the job carries (job.rlsLms). With long-term
// prediction the trial follows the cascade on each residual (order 10). A
// unit whose block grows larger than the raw samples is coded and written
// again with the lighter fallback set. Working memory for one unit.
class RlsLmsFrameEncoder {
 public:
  enum Result { kCoded, kFailed, kNegativePairSize };

  explicit RlsLmsFrameEncoder(const FrameConfig& cfg) : cfg_(cfg) {}

  // Appends the job's channel data to `out` and advances the job's cascade
  // state by the frame. kNegativePairSize when a block size of a pair came
  // out below 0 (the sizes in job.pairSizes); kFailed without cascade state.
  // Lanes 0 and 1 of `blocks` hold the unit's blocks. Throws std::bad_alloc
  // when memory runs out.
  Result Code(FrameJob& job, BlockEncoder& blocks, std::vector<uint8_t>& out);

 private:
  // Codes and writes the single channel or pair at channel c into block_,
  // the block sizes into q.
  void CodeUnit(FrameJob& job, int c, bool pair, BlockEncoder& blocks, int64_t q[2]);
  // The long-term prediction trial on a lane's residual, sized exactly.
  void TryLongTermPrediction(int lane, int n, bool raBlock, BlockEncoder& blocks);

  FrameConfig cfg_;
  ByteBuffer block_[2];
  LtpChannelState ltp_;
};

// The pair-mode flag (tools/rlslms_coding.h) after the job's frame, in a
// stream whose RLS-LMS flag was `before` at the frame's start: so a reader of
// the frames in order knows the flag every random-access frame starts from.
uint8_t RlsLmsPairModeAfterFrame(const FrameConfig& cfg, const FrameJob& job, uint8_t before);
