#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "frame/rebuild_gate.h"

// The RebuildGate of the decoding window's rebuilding workers: each worker's
// count of steps done in an atomic of its own cache line; a worker that
// waits for another spins briefly (the step it waits for is mostly a
// block's synthesis away), then sleeps until told.
class ShareGate : public RebuildGate {
 public:
  // For `workers` workers, every count at 0. Throws std::bad_alloc.
  void Reset(int workers);
  bool Reach(int worker, int64_t steps) override;
  void Advance(int worker, int64_t steps) override;
  // Wakes every waiting worker, whose Reach then returns false.
  void Stop();

 private:
  struct alignas(64) Count {
    std::atomic<int64_t> steps{0};
  };
  std::unique_ptr<Count[]> counts_;
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stopping_{false};
  std::mutex m_;
  std::condition_variable changed_;
};
