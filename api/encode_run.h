#pragma once
#include <cstdint>
#include <functional>

#include "als/als_encoder.h"

// The library's encoding run: one encoder over a PCM file (recognised, or
// raw in the format its setters give), its settings, the output and the
// frame loop. The C API's encoder session runs it over its spool file, the
// command line over the user's file; both set the encoder up through
// Encoder() and then run it here.
class EncodeRun {
 public:
  // Called after each frame written: frames done (from 1) and all frames.
  using FrameHook = std::function<void(int64_t done, int64_t frames)>;

  explicit EncodeRun(int threads) { enc_.SetThreads(threads); }

  AlsEncoder& Encoder() { return enc_; }
  const AlsEncoder& Encoder() const { return enc_; }

  // mp4: the stream is the intermediate file of an MP4 output; oafi: its
  // MP4 file keeps the PCM header and trailer in an 'oafi' record. 0, or
  // the open status.
  int OpenOutput(const char* path, bool mp4, bool oafi) { return enc_.OpenOutput(path, mp4, oafi); }
  // The header, every frame and the finishing step: 0, or the negative code
  // of the header step, or kWriteFailed (Encoder().Failure() tells why).
  // `afterHeader` runs once the frame count is known, `afterFrame` after
  // each frame (either may be empty).
  int64_t Encode(const FrameHook& afterHeader = FrameHook(), const FrameHook& afterFrame = FrameHook());
  // Closes the files; non-zero when the stream's last bytes could not be written.
  int Close() { return enc_.CloseFiles(); }

 private:
  AlsEncoder enc_;
};
