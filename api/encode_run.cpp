/*
 * Drives the encoder through header, frames and finishing step, stopping at the first failure.
 */
#include "api/encode_run.h"

#include "als/header_constants.h"

int64_t EncodeRun::Encode(const FrameHook& afterHeader, const FrameHook& afterFrame) {
  const int64_t frames = enc_.WriteHeader();
  if (frames < 0) return frames;
  if (afterHeader) afterHeader(0, frames);
  // Counting from 1 makes i the number of frames done.
  for (int64_t i = 1; i <= frames; ++i) {
    if (enc_.EncodeFrame() != 0) return kWriteFailed;
    if (afterFrame) afterFrame(i, frames);
  }
  if (enc_.FinishEncoding() < 0) return kWriteFailed;
  return 0;
}
