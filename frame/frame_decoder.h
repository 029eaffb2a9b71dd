#pragma once
#include <cstdint>
#include <memory>

#include "frame/decode_status.h"
#include "float/float_section.h"
#include "frame/frame_config.h"

class InputWindow;
class RebuildGate;

// Rebuilds the channel samples of one frame at a time from the stream, in
// the layout the frame layout unit gives the frame (frame_layout.h). Keeps
// what decoding carries from frame to frame: the channels' and the pairs'
// difference histories, and the tools' states. A random-access frame uses
// none of it, so a random-access unit decodes the same with a FrameDecoder
// of its own as after the frames before it.
class FrameDecoder {
 public:
  FrameDecoder();
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // Allocates every buffer for the run; false when memory cannot be had.
  // `stagedSets` above 0: that many sets for ParseFrame and RebuildShare
  // instead of DecodeFrame (only where CanStage allows it), rebuilt by
  // `rebuilders` workers (at most one per coded channel).
  bool Init(const FrameConfig& config, int stagedSets = 0, int rebuilders = 1);

  // Reads the channel data of one frame of n samples from `in` (positioned
  // after any random-access unit size) and reconstructs it; in a float
  // stream also the float section behind it, from which it rebuilds the
  // float samples. Damaged data never makes it read outside its buffers; it
  // yields wrong samples instead. Returns kDecoded (0), or a DecodeStatus at
  // the first block that cannot be decoded, and the frame is lost: kDamaged
  // at a field that needs bytes beyond what `in` holds (or beyond its float
  // section; the stream is truncated or damaged) or holds codes no encoder
  // writes, kFloatSectionFailed when the MLZ data of the float section does
  // not decode to the bytes it must give (FloatFailure() tells the counts),
  // kInvalidBitStream for multi-channel data the decoder refuses.
  int DecodeFrame(InputWindow& in, int n, bool raFrame);
  static constexpr int kFloatSectionFailed = kFloatSectionBroken;

  // The decoded samples of coded channel c (n entries): in a float stream
  // the integer parts.
  const int32_t* ChannelData(int c) const;
  // Float streams: the float samples of coded channel c as bit patterns (n
  // entries), and what the last failed section produced and needed.
  const uint32_t* FloatData(int c) const;
  FloatStatus FloatFailure() const;

  // Decoding in two stages, so that one thread can parse frames while others
  // rebuild the frames before them: ParseFrame reads frame k's data (as
  // DecodeFrame does, with its results) into set k % kStagedSets of buffers
  // (kStagedSets standing for the count Init was given, 2 to kMaxStagedSets)
  // and plans its rebuilding; RebuildShare(k, w) runs worker w's share of it,
  // which turns that set into frame k's samples and hands the history on to
  // the next set. The channels' blocks are shared out by coded channel (the
  // two of a pair to two workers), and a share waits through `gate` where it
  // needs another share's samples (rebuild_plan.h). Frames are parsed in
  // order and each worker rebuilds its shares in frame order, each after the
  // frame's parse succeeded; ParseFrame of frame k may run on another thread
  // beside the shares of earlier frames once every share of frame
  // k + 1 - kStagedSets and every read of its samples are done. A share
  // returns false when the gate says the run stops. Streams whose frames
  // carry state through the parsing itself (RLS-LMS, float sections,
  // multi-channel coding), or that would need too much memory for the sets,
  // cannot be staged.
  static constexpr int kMaxStagedSets = 32;
  static bool CanStage(const FrameConfig& config, int sets);
  // Workers a stream's rebuilding is worth sharing out to: one per coded
  // channel where the frames' synthesis is long (long frames, high orders),
  // else one.
  static int RebuildWorkers(const FrameConfig& config);
  int RebuildWorkerCount() const;
  // `predictors`: the parse also turns each block's parcor values into its
  // predictor, else its rebuilding does (the same coefficients either way),
  // so that the caller can move that work to whichever side waits.
  int ParseFrame(InputWindow& in, int n, bool raFrame, int64_t frame, bool predictors = true);
  bool RebuildShare(int64_t frame, int worker, RebuildGate& gate);
  // The samples of coded channel c of `frame`, after all its shares.
  const int32_t* StagedData(int64_t frame, int c) const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};
