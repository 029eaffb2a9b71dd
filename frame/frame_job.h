#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/channel_buffers.h"
#include "frame/frame_config.h"
#include "tools/rlslms_run.h"

// One frame to code, holding everything its coding depends on: the frame's
// samples of every channel with the prediction history in front (the last
// maxOrder samples of the frames before, zero before the first frame), its
// place in the stream and its random-access flag. The coded frame comes back
// in `bytes`. Jobs share nothing, so any number of them can be coded at once,
// each by a FrameEncoder of its own; the encoder's read stage fills them in
// frame order and its write stage takes them back in frame order.
//
// State that a coding tool carries from one frame to the next (the RLS-LMS
// cascades) travels in the job too: taken over from the previous frame's job
// once that one is coded (TakeCarriedState), reset at random-access frames,
// so that coding stays a function of the job alone. A stream with such state
// therefore codes its frames one after the other, except that a job of a
// random-access frame may start from fresh state (see rlsLms below), so the
// random-access units of a stream can be coded apart. Float streams are split
// in the read stage instead (float_stage.h): their jobs arrive with integer
// parts in the channels and the frame's float section beside them.
class FrameJob {
 public:
  // Buffers for the frames of a stream, and fresh carried state for the
  // tools it uses; false when memory cannot be had.
  bool Allocate(const FrameConfig& cfg, const EncoderOptions& options = EncoderOptions());

  // Moves the state `previous` carries (its frame coded) into this job, the
  // job of the next frame.
  void TakeCarriedState(FrameJob& previous);
  // Gives the job fresh carried state (a random-access frame coded apart from
  // the frames before it), or drops what it holds (a job that will take the
  // state over from the job before); false when memory cannot be had.
  bool FreshCarriedState(const FrameConfig& cfg, const EncoderOptions& options);
  void DropCarriedState() { rlsLms.reset(); }

  // Channel c: n samples, with the history readable before them.
  int32_t* Channel(int c) { return samples_.Channel(c); }
  const int32_t* Channel(int c) const { return samples_.Channel(c); }
  int Channels() const { return channels_; }
  int History() const { return history_; }

  int64_t index = 0;           // frame number, from 0
  int n = 0;                   // samples per channel in this frame
  bool raFrame = false;        // the frame starts a random-access unit
  std::vector<uint8_t> bytes;  // the coded frame (without its ra_unit_size field)
  std::vector<uint8_t> floatSection;  // float streams: the section the coded frame ends with

  // RLS-LMS streams: the parameter set, the cascade of every channel and the
  // flags that decide resets and signalling (null in other streams). A
  // random-access frame resets all of it but the pair-mode flag, and that
  // flag only decides the joint bit of a pair whose blocks are both zero or
  // constant blocks (a bit no decoder reads): from fresh state such a frame
  // codes to the same samples, and to the same bytes unless that case occurs.
  // The flag follows from the samples alone (the last pair before that was
  // not two such blocks took the difference mode or not), should a parallel
  // encoder want the bytes of the sequential one.
  std::unique_ptr<RlsLmsEncoderRun> rlsLms;

  // After Code returned kFrameBlockSizeError: the two block sizes of the
  // RLS-LMS pair concerned.
  int64_t pairSizes[2] = {0, 0};

 private:
  ChannelBuffers samples_;
  int channels_ = 0;
  int history_ = 0;
};

// What the read stage hands from one frame to the next: the last maxOrder
// samples of every channel, zero before the first frame.
class SampleHistory {
 public:
  bool Allocate(const FrameConfig& cfg);
  // Puts the history in front of the job's samples.
  void CopyTo(FrameJob& job) const;
  // Keeps the history for the next frame from a job whose samples are in:
  // the maxOrder samples before the end of its frame (older history
  // included when the frame is shorter than that).
  void TakeFrom(const FrameJob& job);

 private:
  std::vector<int32_t> samples_;  // channel c at c * history_
  int history_ = 0;
};
