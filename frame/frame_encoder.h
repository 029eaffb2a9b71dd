#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/frame_config.h"

class FrameJob;

// Codes frames: a job's samples in, its coded frame out (the frame's channel
// data, behind a js_switch byte where the stream has one). It keeps no state
// from one frame to the next, only working memory, so several FrameEncoders
// can code the jobs of one stream at once; one FrameEncoder codes one job at
// a time. What a tool carries from frame to frame travels in the job
// (frame_job.h).

// Results of Code.
enum : int {
  kFrameCoded = 0,
  kFrameFailed = 1,            // memory ran out, or the stream needs a layout that is not built
  kFrameNegativePairSize = 2,  // an RLS-LMS pair's block size came out below 0 (job.pairSizes)
};
class FrameEncoder {
 public:
  FrameEncoder();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // Allocates the working memory for the stream; false when it cannot be had.
  bool Init(const FrameConfig& config, const EncoderOptions& options);
  // Whether Init has succeeded.
  bool Ready() const { return s_ != nullptr; }

  // Codes the job's frame into job.bytes, replacing what they held, and
  // advances the state the job carries (code each job once). Returns
  // kFrameCoded or why the frame cannot be coded.
  int Code(FrameJob& job);

 private:
  struct State;
  std::unique_ptr<State> s_;
};
