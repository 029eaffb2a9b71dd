#pragma once
#include <cstdint>

// How the workers that share the rebuilding of staged frames
// (FrameDecoder::RebuildShare) wait for each other: each counts the steps it
// has done over the whole run, and a step that needs another worker's
// results waits until that worker's count reaches the step that gave them.
class RebuildGate {
 public:
  virtual ~RebuildGate() = default;
  // Blocks until `worker` has done `steps` steps; false when the run stops.
  virtual bool Reach(int worker, int64_t steps) = 0;
  // `worker` has done `steps` steps.
  virtual void Advance(int worker, int64_t steps) = 0;
};
