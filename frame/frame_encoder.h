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
// a time.
class FrameEncoder {
 public:
  FrameEncoder();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // Allocates the working memory for the stream; false when it cannot be had.
  bool Init(const FrameConfig& config, const EncoderOptions& options);

  // Codes the job's frame into job.bytes, replacing what they held. Returns
  // 0, or 1 when the frame cannot be coded (memory ran out, or the stream
  // needs a layout that is not built).
  int Code(FrameJob& job);

 private:
  struct State;
  std::unique_ptr<State> s_;
};
