#include "als/coding_window.h"

#include <new>

bool CodingWindow::Start(const FrameConfig& cfg, const EncoderOptions& options, int threads, int slots,
                         bool chained) {
  Stop();
  chained_ = chained;
  try {
    slots_ = std::vector<Entry>(static_cast<size_t>(slots < 2 ? 2 : slots));
    for (Entry& e : slots_) {
      if (!e.job.Allocate(cfg, options)) return false;
      // The state of a chain comes with its first job, or from the job before.
      if (chained_) e.job.DropCarriedState();
    }
    coders_.clear();
    for (int i = 0; i < threads; ++i) {
      coders_.emplace_back(new FrameEncoder);
      if (!coders_.back()->Init(cfg, options)) return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return pool_.Start(threads) > 0;
}

bool CodingWindow::Queue(Entry& e) {
  e.state = State::kQueued;
  if (pool_.Submit([this, &e](int worker) { Code(e, worker); })) return true;
  e.state = State::kFree;
  return false;
}

bool CodingWindow::Submit(int64_t frame, bool startsChain) {
  std::lock_guard<std::mutex> lock(m_);
  Entry& e = Slot(frame);
  e.frame = frame;
  e.result = kFrameCoded;
  e.memory = false;
  if (!chained_ || startsChain || frame == 0) return Queue(e);
  Entry& before = Slot(frame - 1);
  if (before.frame == frame - 1 && before.state == State::kDone) {
    e.job.TakeCarriedState(before.job);
    return Queue(e);
  }
  e.state = State::kWaiting;
  return true;
}

void CodingWindow::Code(Entry& e, int worker) {
  int result;
  bool memory = false;
  try {
    result = coders_[static_cast<size_t>(worker)]->Code(e.job);
  } catch (const std::bad_alloc&) {
    result = kFrameFailed;
    memory = true;
  }
  std::lock_guard<std::mutex> lock(m_);
  e.result = result;
  e.memory = memory;
  e.state = State::kDone;
  if (chained_) {
    // The next job of the chain, if it is waiting, takes the state on.
    Entry& next = Slot(e.frame + 1);
    if (next.frame == e.frame + 1 && next.state == State::kWaiting) {
      next.job.TakeCarriedState(e.job);
      if (!Queue(next)) {
        next.result = kFrameFailed;
        next.memory = true;
        next.state = State::kDone;
      }
    }
  }
  done_.notify_all();
}

int CodingWindow::Wait(int64_t frame, bool& memory) {
  std::unique_lock<std::mutex> lock(m_);
  Entry& e = Slot(frame);
  done_.wait(lock, [&] { return e.frame == frame && e.state == State::kDone; });
  memory = e.memory;
  return e.result;
}

void CodingWindow::Release(int64_t frame) {
  std::lock_guard<std::mutex> lock(m_);
  Entry& e = Slot(frame);
  if (e.frame == frame) e.state = State::kFree;
}

void CodingWindow::Stop() { pool_.Stop(); }
