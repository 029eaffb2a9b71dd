#include "als/share_gate.h"

#include <thread>

namespace {
// Checks before a waiting worker sleeps.
constexpr int kSpins = 2000;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}
}  // namespace

void ShareGate::Reset(int workers) {
  counts_.reset(new Count[static_cast<size_t>(workers > 0 ? workers : 1)]);
  stopping_.store(false);
}

bool ShareGate::Reach(int worker, int64_t steps) {
  std::atomic<int64_t>& count = counts_[static_cast<size_t>(worker)].steps;
  for (int i = 0; i < kSpins; ++i) {
    if (count.load(std::memory_order_acquire) >= steps) return true;
    if (stopping_.load(std::memory_order_relaxed)) return false;
    Pause();
  }
  // Counted as a sleeper before the last look, so that an Advance after it
  // sees the sleeper and wakes it (both in one total order).
  std::unique_lock<std::mutex> lock(m_);
  sleepers_.fetch_add(1);
  changed_.wait(lock, [&] { return count.load() >= steps || stopping_.load(); });
  sleepers_.fetch_sub(1);
  return count.load(std::memory_order_acquire) >= steps;
}

void ShareGate::Advance(int worker, int64_t steps) {
  counts_[static_cast<size_t>(worker)].steps.store(steps);
  if (sleepers_.load() > 0) {
    std::lock_guard<std::mutex> lock(m_);
    changed_.notify_all();
  }
}

void ShareGate::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_.store(true);
  }
  changed_.notify_all();
}
