/*
 * Runs the float coder on one frame: Split has it fill the job's own channel buffers with integer
 * parts, then copies the section it wrote into the job.
 */
#include "frame/float_stage.h"

#include <algorithm>
#include <new>

#include "frame/frame_job.h"

bool FloatStage::Init(const FrameConfig& cfg, const FloatOptions& options) {
  try {
    coder_.Init(cfg.channels, std::max(cfg.bufferLength, 1));
    parts_.assign(static_cast<size_t>(cfg.channels), nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  options_ = options;
  return true;
}

int FloatStage::Split(const uint32_t* const* words, FrameJob& job) {
  // Init sized parts_ to the stream's channels; a job with more would write past its end, one with
  // fewer would leave pointers into an earlier job.
  if (static_cast<size_t>(job.Channels()) != parts_.size()) return 1;
  for (int c = 0; c < job.Channels(); ++c) parts_[static_cast<size_t>(c)] = job.Channel(c);
  if (coder_.AnalyseFrame(words, parts_.data(), job.n, job.raFrame, options_) != 0) return 1;
  const size_t bytes = coder_.WriteSection(options_.mlz);
  // The frame states the section's length in 32 bits.
  if (bytes > 0xFFFFFFFFu) return 1;
  try {
    job.floatSection.assign(coder_.Section(), coder_.Section() + bytes);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}
