/*
 * Sets up a frame's buffers and passes data from one frame to the next: sample history by copy,
 * RLS-LMS state by handing over ownership.
 */
#include "frame/frame_job.h"

#include <algorithm>
#include <new>

bool FrameJob::Allocate(const FrameConfig& cfg, const EncoderOptions& options) {
  try {
    // Asks for at least one sample per channel, even when bufferLength is 0.
    samples_.Allocate(cfg.channels, 0, cfg.maxOrder, std::max(cfg.bufferLength, 1));
    bytes.clear();
  } catch (const std::bad_alloc&) {
    return false;
  }
  channels_ = cfg.channels;
  history_ = cfg.maxOrder;
  return FreshCarriedState(cfg, options);
}

bool FrameJob::FreshCarriedState(const FrameConfig& cfg, const EncoderOptions& options) {
  // The old state goes first, so a failed allocation leaves the job with none.
  rlsLms.reset();
  if (!cfg.rlsLms) return true;
  try {
    rlsLms.reset(new RlsLmsEncoderRun(cfg.channels, options.rlsLmsMode, RlsLmsRateClass(cfg.sampleRate),
                                      cfg.intResolution));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void FrameJob::TakeCarriedState(FrameJob& previous) {
  // A job without state leaves this one's untouched; otherwise `previous` ends up with null.
  if (&previous != this && previous.rlsLms) rlsLms = std::move(previous.rlsLms);
}

bool SampleHistory::Allocate(const FrameConfig& cfg) {
  try {
    samples_.assign(static_cast<size_t>(cfg.channels) * static_cast<size_t>(cfg.maxOrder), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  history_ = cfg.maxOrder;
  return true;
}

void SampleHistory::CopyTo(FrameJob& job) const {
  if (!history_) return;
  for (int c = 0; c < job.Channels(); ++c) {
    const int32_t* h = samples_.data() + static_cast<size_t>(c) * history_;
    std::copy(h, h + history_, job.Channel(c) - history_);
  }
}

void SampleHistory::TakeFrom(const FrameJob& job) {
  if (!history_) return;
  for (int c = 0; c < job.Channels(); ++c) {
    const int32_t* end = job.Channel(c) + job.n;
    // With history_ 10 and n 4 the copy starts at sample -6: six samples of older history, then
    // the frame's four.
    std::copy(end - history_, end, samples_.begin() + static_cast<size_t>(c) * history_);
  }
}
