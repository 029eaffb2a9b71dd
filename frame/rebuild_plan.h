#pragma once
#include <cstdint>
#include <vector>

#include "frame/channel_buffers.h"

// One step of rebuilding a staged frame: a block's synthesis, a combination
// of a pair's signals, or the copy of a signal's last samples in front of the
// next set's buffer.
struct RebuildStep {
  enum Kind : uint8_t { kBlock, kCombine, kCopy };
  Kind kind = kBlock;
  bool ra = false;
  int lane = -1;                 // kBlock: the parsed block
  int32_t* x = nullptr;          // where the step writes
  const int32_t* lpc = nullptr;  // kBlock: its predictor, made while parsing (or none)
  void (*fn)(const int32_t*, const int32_t*, int32_t*, int) = nullptr;  // kCombine: x = fn(a, b)
  const int32_t* a = nullptr;    // kCombine: the operands; kCopy: the samples copied
  const int32_t* b = nullptr;
  int n = 0;
  // Steps of other workers that must be done first: worker `worker` has done
  // `steps` steps in all. Only the two workers of a unit's lanes touch its
  // signals, so a step waits for one other worker at most.
  int worker = -1;
  int64_t steps = 0;
};

// Splits the rebuilding of staged frames over `workers` workers and makes
// the order of its steps safe: each signal (a row of ChannelBuffers) is
// tracked through the steps that read and write it, and a step that needs a
// signal another worker wrote, or that rewrites history (a block with an LSB
// shift shifts the samples before it while it runs) another worker still
// reads, waits for that worker's step. A combination of a pair's signals
// waits until a step needs its result (or the frame ends), so that the
// workers of a pair whose blocks code the same signals all frame long wait
// for each other once a frame only. Used by the parsing thread only; the
// rebuilding workers read a set's steps after the frame was handed over.
class RebuildPlan {
 public:
  // Throws std::bad_alloc when memory runs out.
  void Allocate(int sets, int workers, int signals, int units, size_t stepsPerWorker);
  int Workers() const { return workers_; }

  // The steps of set `set` are made anew.
  void BeginFrame(int set);
  // A block of signal `signal` (of the unit that starts at channel `unit`) on
  // worker w; `shifts`: it rewrites the history before it while it runs.
  void Block(int w, int unit, int signal, bool shifts, const RebuildStep& step);
  // A combination out = fn(a, b) of signals of the unit, put off until a step
  // needs it; at the frame's end it runs on worker `endWorker`.
  void Combine(int unit, int a, int b, int out, int endWorker, const RebuildStep& step);
  // The frame's end: the combinations put off, then each signal's last
  // `history` samples of the n of `cur` copied in front of `next`.
  void EndFrame(ChannelBuffers& cur, ChannelBuffers& next, int n);

  const std::vector<RebuildStep>& Steps(int set, int w) const {
    return steps_[static_cast<size_t>(set * workers_ + w)];
  }

 private:
  struct Use {
    int writer = -1;      // the worker of its last writing step, -1 for none yet
    int64_t written = 0;  // that step (the writer's count after it)
  };
  struct Pending {
    int a, b, out, endWorker;
    RebuildStep step;
  };
  // Adds the step on worker w that reads `reads` and writes `write` (-1 for
  // none); `rewrites`: it also rewrites older samples of `write`.
  void Add(int w, const int* reads, int readCount, int write, bool rewrites, RebuildStep step);
  void Wait(RebuildStep& step, int w, int worker, int64_t steps);
  void Flush(int unit, int w);
  int64_t& Access(int signal, int w) { return access_[static_cast<size_t>(signal * workers_ + w)]; }

  int workers_ = 1;
  int set_ = 0;
  std::vector<std::vector<RebuildStep>> steps_;  // set * workers + worker
  std::vector<int64_t> assigned_;                // steps given to each worker so far
  std::vector<Use> uses_;                        // per signal
  std::vector<int64_t> access_;                  // per signal and worker: its last step touching it
  std::vector<std::vector<Pending>> pending_;    // per unit
};
