#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/frame_config.h"

// Codes the channel data of one frame at a time. Owns the channel buffers
// (each with maxOrder history samples in front), difference buffers and all
// scratch, allocated once by Init.
class FrameEncoder {
 public:
  FrameEncoder();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // Allocates every buffer for the run; false when memory cannot be had.
  bool Init(const FrameConfig& config, const EncoderOptions& options);

  // Where the caller puts the next frame's samples of coded channel c
  // (frameLength entries; the history lies in front of it).
  int32_t* ChannelData(int c);

  // Codes the frame of n samples (1..frameLength) held in the channel buffers
  // and appends its channel data (everything after a random-access unit size)
  // to `out`. raFrame: the frame starts a random-access unit. Returns 0, or 1
  // when the frame cannot be coded. Afterwards the history is updated.
  int EncodeFrame(int n, bool raFrame, std::vector<uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> s_;
};
