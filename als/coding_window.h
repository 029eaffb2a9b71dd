#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "als/worker_pool.h"
#include "frame/frame_config.h"
#include "frame/frame_encoder.h"
#include "frame/frame_job.h"

// The frames in flight between the encoder's read and write stages: a ring
// of frame jobs (frame f in slot f % Slots()) coded by a pool of workers,
// each with a FrameEncoder of its own. The encoder fills a free slot with the
// next frame and submits it, and takes the coded jobs back in frame order;
// so at most Slots() frames are held at once, whatever the file's length.
//
// Short frames go to the workers in groups of consecutive frames (one task
// each), so that handing them over costs little beside their coding.
//
// Chained streams (tools that carry state from frame to frame, RLS-LMS):
// a job that does not start a chain is coded only after the job before it,
// taking its state over; chains (the random-access units) run in parallel.
//
// Everything but the workers' coding runs on the thread that owns the
// window. Each worker sets up its coder's working memory itself, before its
// first frame, so that the workers do that at the same time rather than one
// after the other here.
class CodingWindow {
 public:
  CodingWindow() = default;
  ~CodingWindow() { Stop(); }
  CodingWindow(const CodingWindow&) = delete;
  CodingWindow& operator=(const CodingWindow&) = delete;

  // Jobs and coders for the stream and the workers: up to `threads` of
  // them, `slots` jobs (at least 2), tasks of `group` frames (chained
  // streams: 1). False when memory or no thread can be had.
  bool Start(const FrameConfig& cfg, const EncoderOptions& options, int threads, int slots, bool chained,
             int group = 1);
  int Slots() const { return static_cast<int>(slots_.size()); }
  int Threads() const { return pool_.Threads(); }

  // The job of `frame`'s slot, to be filled while the slot is free (its
  // frame before has been released).
  FrameJob& Job(int64_t frame) { return Slot(frame).job; }

  // Hands the filled job of `frame` to the workers; `startsChain`: it codes
  // from the state it holds instead of the state of the job before. False
  // when it cannot be queued (memory). A job of a group that is not full yet
  // waits for the group (or for Wait).
  bool Submit(int64_t frame, bool startsChain);
  // Waits until the job of `frame` is coded and returns the result of
  // FrameEncoder::Code (kFrameFailed when memory ran out: `memory` true).
  int Wait(int64_t frame, bool& memory);
  // The job of `frame` has been written: its slot is free again.
  void Release(int64_t frame);

  // Ends the workers; the jobs stay readable.
  void Stop();

 private:
  enum class State { kFree, kGrouped, kWaiting, kQueued, kDone };
  struct Entry {
    FrameJob job;
    int64_t frame = -1;
    State state = State::kFree;
    int result = kFrameCoded;
    bool memory = false;
  };

  Entry& Slot(int64_t frame) { return slots_[static_cast<size_t>(frame % static_cast<int64_t>(slots_.size()))]; }
  // With the lock held: the entry, or the group of frames that waits,
  // goes to the workers.
  bool Queue(Entry& e);
  void QueueGroup();
  void Code(Entry& e, int worker);
  void CodeGroup(int64_t first, int count, int worker);
  // The worker's coder, set up on first use; null when memory for it cannot
  // be had.
  FrameEncoder* Coder(int worker);

  std::vector<Entry> slots_;
  std::vector<std::unique_ptr<FrameEncoder>> coders_;
  FrameConfig cfg_;
  EncoderOptions options_;
  bool chained_ = false;
  int group_ = 1;
  int64_t groupFirst_ = 0;  // the frames of the group that waits
  int groupCount_ = 0;
  std::mutex m_;
  std::condition_variable done_;
  WorkerPool pool_;
};
