// The encoder's frame loop on worker threads: this thread reads the frames
// in order into the window's jobs (PCM, CRC and the float step stay in
// frame order here), the workers code them, and this thread writes them in
// order. The stream is the one the loop on one thread writes.
#include <algorithm>

#include "als/als_encoder.h"
#include "als/thread_plan.h"
#include "frame/rlslms_frame_encoder.h"
#include "io/sample_packing.h"

namespace {
// Frames shorter than this many samples (all channels) go to the workers in
// groups of about this size, at most kMaxGroup frames.
constexpr int64_t kGroupSamples = 16384;
constexpr int64_t kMaxGroup = 16;
}  // namespace

void AlsEncoder::StartWindow() {
  windowTried_ = true;
  if (!headerWritten_ || d_.frames < 2) return;
  const FrameConfig& cfg = frameConfig_;
  // Tools that carry state from frame to frame chain the frames of each
  // random-access unit; without random access the stream is one chain and
  // stays on this thread.
  const bool chained = cfg.rlsLms;
  if (chained && d_.raDistance == 0) return;
  // Short frames go in groups of about kGroupSamples samples.
  const int64_t frameSamples = int64_t(cfg.channels) * cfg.bufferLength;
  const int group = chained ? 1 : static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(kMaxGroup, kGroupSamples / frameSamples)));
  const int perTask = chained ? d_.raDistance : group;
  const int64_t tasks = (d_.frames + perTask - 1) / perTask;
  // Samples, and about as much again for the coded frame.
  const int64_t frameBytes = int64_t(cfg.channels) * (cfg.bufferLength + cfg.maxOrder) * 4 +
                             frameSamples * PcmBytesPerSample(cfg.resolution);
  const ThreadPlan plan =
      PlanThreads(threads_, tasks, perTask, chained ? TaskOrder::kOneAhead : TaskOrder::kAny, frameBytes);
  if (plan.threads < 2) return;
  std::unique_ptr<CodingWindow> w(new (std::nothrow) CodingWindow);
  if (!w || !w->Start(cfg, encoderOptions_, plan.threads, plan.slots, chained, group)) return;
  codingWindow_ = std::move(w);
}

int AlsEncoder::EncodeFrameInWindow() {
  if (nextWrite_ >= d_.frames) return 1;
  const FrameConfig& cfg = frameConfig_;
  const bool chained = cfg.rlsLms;
  // Read ahead while there is room, up to the first frame that cannot be read.
  while (readFailedAt_ < 0 && nextRead_ < d_.frames && nextRead_ < nextWrite_ + codingWindow_->Slots()) {
    const int64_t f = nextRead_;
    FrameJob& job = codingWindow_->Job(f);
    CodecFailure why = CodecFailure::kNone;
    bool ok = ReadInto(job, why) == 0;
    const bool head = f == 0 || job.raFrame;
    if (ok && chained) {
      // A unit's first job starts from fresh state and the pair-mode flag
      // the frames before leave, so that it codes as in one chain.
      if (head) {
        ok = job.FreshCarriedState(cfg, encoderOptions_);
        if (!ok) why = CodecFailure::kMemory;
        else job.rlsLms->SetPairMode(pairMode_);
      }
      pairMode_ = RlsLmsPairModeAfterFrame(cfg, job, pairMode_);
    }
    if (ok && !codingWindow_->Submit(f, head)) {
      ok = false;
      why = CodecFailure::kMemory;
    }
    if (!ok) {
      readFailedAt_ = f;
      readFailure_ = why;
    }
  }
  // Then the next frame in order, once it is coded.
  const int64_t f = nextWrite_;
  if (f == readFailedAt_) return static_cast<int>(Fail(readFailure_, 1));
  bool memory = false;
  const int result = codingWindow_->Wait(f, memory);
  FrameJob& job = codingWindow_->Job(f);
  if (CodeResult(job, result, memory) != 0) return 1;
  const int rc = WriteFrame(job);
  codingWindow_->Release(f);
  return rc;
}
