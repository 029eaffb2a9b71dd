#pragma once
#include <cstdint>
#include <vector>

#include "float/float_coder.h"
#include "frame/frame_config.h"

class FrameJob;

// The encoder's float step of a frame: the frame's float samples become the
// integer parts that the frame coder codes like 24-bit samples, and the
// float section that the coded frame carries after its channel data.
//
// The step carries state from frame to frame (every channel's multiplier,
// shift and retry counter, and the MLZ dictionary), and each frame's
// analysis builds on what the section before it sent. So it runs on the
// frames one after the other, in stream order, in the encoder's read stage:
// a job leaves that stage with its integer parts and its section, and its
// coding stays a function of the job alone (the next frame's prediction
// history is made of integer parts, which the read stage hands on).
//
// At a random-access frame the multipliers, shifts and the dictionary start
// over; the retry counters do not. They are the one piece of state that
// crosses a random-access boundary, and they only steer mode 1 (-f2, -f3):
// whether a channel without a multiplier searches again in this frame. So
// in mode 1 the float step of a random-access unit depends on the units
// before it; in modes 0, 2 and 3 it does not.
class FloatStage {
 public:
  // For a float stream of cfg's channels and frame length; false when
  // memory cannot be had.
  bool Init(const FrameConfig& cfg, const FloatOptions& options);

  // words[c][0..job.n): the frame's float samples of coded channel c, as
  // bit patterns. Writes the integer parts to job.Channel(c)[0..job.n) and
  // the section to job.floatSection. Returns 0, or 1 on failure.
  int Split(const uint32_t* const* words, FrameJob& job);

 private:
  FloatCoder coder_;
  FloatOptions options_;
  std::vector<int32_t*> parts_;
};
