/*
 * Codes frames on a pool of workers, each with its own encoder, using a fixed set of slots. Submit
 * assigns a frame to its slot and queues it alone or in a group, a worker codes it and marks it
 * done, Wait blocks until then, and Release frees the slot. In chained mode a frame also needs the
 * state its predecessor leaves, so it is queued only once that state can be taken. The mutex
 * guards the slot states during the run, while coding itself happens outside it.
 */
#include "als/coding_window.h"

#include <new>

bool CodingWindow::Start(const FrameConfig& cfg, const EncoderOptions& options, int threads, int slots,
                         bool chained, int group) {
  Stop();
  chained_ = chained;
  // Chained frames depend on one another and are queued singly, whatever group size is asked for.
  group_ = chained || group < 1 ? 1 : group;
  groupCount_ = 0;
  try {
    // With a single slot, a frame and its neighbour in the chain would share one entry.
    slots_ = std::vector<Entry>(static_cast<size_t>(slots < 2 ? 2 : slots));
    for (Entry& e : slots_) {
      if (!e.job.Allocate(cfg, options)) return false;
      // The state of a chain comes with its first job, or from the job before.
      if (chained_) e.job.DropCarriedState();
    }
    cfg_ = cfg;
    options_ = options;
    coders_.clear();
    // The encoders are only created here; Coder initialises each one when its worker first needs
    // it.
    for (int i = 0; i < threads; ++i) coders_.emplace_back(new FrameEncoder);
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

void CodingWindow::QueueGroup() {
  if (groupCount_ == 0) return;
  const int64_t first = groupFirst_;
  const int count = groupCount_;
  groupCount_ = 0;
  // The range is captured by value, because the members soon describe the next group while this
  // task runs.
  const bool queued = pool_.Submit([this, first, count](int worker) { CodeGroup(first, count, worker); });
  // The caller holds the mutex, so a fast worker cannot mark these frames done before they are
  // marked queued here.
  for (int i = 0; i < count; ++i) {
    Entry& e = Slot(first + i);
    e.state = queued ? State::kQueued : State::kDone;
    // Memory for the task could not be had: the frames fail as if coding
    // had run out of it.
    if (!queued) {
      e.result = kFrameFailed;
      e.memory = true;
    }
  }
}

bool CodingWindow::Submit(int64_t frame, bool startsChain) {
  std::lock_guard<std::mutex> lock(m_);
  Entry& e = Slot(frame);
  e.frame = frame;
  e.result = kFrameCoded;
  e.memory = false;
  if (!chained_) {
    if (groupCount_ == 0) groupFirst_ = frame;
    e.state = State::kGrouped;
    if (++groupCount_ == group_) QueueGroup();
    return true;
  }
  if (startsChain || frame == 0) return Queue(e);
  Entry& before = Slot(frame - 1);
  // Frame 7 takes the state here if frame 6 is done; otherwise it waits, and the worker finishing
  // 6 queues it. Both sides check under the mutex, so the hand-over is not missed.
  if (before.frame == frame - 1 && before.state == State::kDone) {
    e.job.TakeCarriedState(before.job);
    return Queue(e);
  }
  e.state = State::kWaiting;
  return true;
}

FrameEncoder* CodingWindow::Coder(int worker) {
  FrameEncoder& coder = *coders_[static_cast<size_t>(worker)];
  if (!coder.Ready() && !coder.Init(cfg_, options_)) return nullptr;
  return &coder;
}

void CodingWindow::CodeGroup(int64_t first, int count, int worker) {
  FrameEncoder* coder = Coder(worker);
  for (int i = 0; i < count; ++i) {
    Entry& e = Slot(first + i);
    // Caught per frame, so that running out of memory in one does not keep the rest of the group
    // from being coded.
    try {
      e.result = coder ? coder->Code(e.job) : kFrameFailed;
      e.memory = !coder;
    } catch (const std::bad_alloc&) {
      e.result = kFrameFailed;
      e.memory = true;
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_);
    for (int i = 0; i < count; ++i) Slot(first + i).state = State::kDone;
  }
  done_.notify_all();
}

void CodingWindow::Code(Entry& e, int worker) {
  int result = kFrameFailed;
  // Stays true when no encoder can be had, which reports that case as a memory failure.
  bool memory = true;
  try {
    if (FrameEncoder* coder = Coder(worker)) {
      memory = false;
      result = coder->Code(e.job);
    }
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
    // The slot may still hold a different frame, so its number is checked as well as its state.
    if (next.frame == e.frame + 1 && next.state == State::kWaiting) {
      next.job.TakeCarriedState(e.job);
      if (!Queue(next)) {
        next.result = kFrameFailed;
        next.memory = true;
        // Marked done although it failed, since Wait would otherwise block on it for good.
        next.state = State::kDone;
      }
    }
  }
  done_.notify_all();
}

int CodingWindow::Wait(int64_t frame, bool& memory) {
  std::unique_lock<std::mutex> lock(m_);
  Entry& e = Slot(frame);
  // A group that is not full goes now, since its first frame is wanted.
  if (e.frame == frame && e.state == State::kGrouped) QueueGroup();
  done_.wait(lock, [&] { return e.frame == frame && e.state == State::kDone; });
  memory = e.memory;
  return e.result;
}

void CodingWindow::Release(int64_t frame) {
  std::lock_guard<std::mutex> lock(m_);
  Entry& e = Slot(frame);
  // A slot already reused for another frame is left alone.
  if (e.frame == frame) e.state = State::kFree;
}

void CodingWindow::Stop() { pool_.Stop(); }
