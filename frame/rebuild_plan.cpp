#include "frame/rebuild_plan.h"

#include <algorithm>

#include "core/bs_info.h"

void RebuildPlan::Allocate(int sets, int workers, int signals, int units, size_t stepsPerWorker) {
  workers_ = std::max(workers, 1);
  set_ = 0;
  steps_.assign(static_cast<size_t>(sets * workers_), std::vector<RebuildStep>());
  for (std::vector<RebuildStep>& v : steps_) v.reserve(stepsPerWorker);
  assigned_.assign(static_cast<size_t>(workers_), 0);
  uses_.assign(static_cast<size_t>(signals), Use());
  access_.assign(static_cast<size_t>(signals) * static_cast<size_t>(workers_), 0);
  pending_.assign(static_cast<size_t>(units), std::vector<Pending>());
  for (std::vector<Pending>& v : pending_) v.reserve(kMaxBlocksPerFrame + 1);
}

void RebuildPlan::BeginFrame(int set) {
  set_ = set;
  for (int w = 0; w < workers_; ++w) steps_[static_cast<size_t>(set * workers_ + w)].clear();
  // What a frame that failed to parse left behind.
  for (std::vector<Pending>& v : pending_) v.clear();
}

void RebuildPlan::Wait(RebuildStep& step, int w, int worker, int64_t steps) {
  if (worker < 0 || worker == w || steps <= 0) return;
  // One other worker at most (see RebuildStep): the later of its steps.
  step.worker = worker;
  step.steps = std::max(step.steps, steps);
}

void RebuildPlan::Add(int w, const int* reads, int readCount, int write, bool rewrites, RebuildStep step) {
  step.worker = -1;
  step.steps = 0;
  for (int i = 0; i < readCount; ++i) {
    const Use& u = uses_[static_cast<size_t>(reads[i])];
    Wait(step, w, u.writer, u.written);
  }
  if (write >= 0) {
    const Use& u = uses_[static_cast<size_t>(write)];
    Wait(step, w, u.writer, u.written);
    if (rewrites)
      for (int v = 0; v < workers_; ++v) Wait(step, w, v, Access(write, v));
  }
  const int64_t done = ++assigned_[static_cast<size_t>(w)];
  for (int i = 0; i < readCount; ++i) Access(reads[i], w) = done;
  if (write >= 0) {
    uses_[static_cast<size_t>(write)] = Use{w, done};
    Access(write, w) = done;
  }
  steps_[static_cast<size_t>(set_ * workers_ + w)].push_back(step);
}

void RebuildPlan::Block(int w, int unit, int signal, bool shifts, const RebuildStep& step) {
  // A combination put off that gives this signal (whose history the block
  // reads), or whose signals the block rewrites, runs first.
  for (const Pending& p : pending_[static_cast<size_t>(unit)])
    if (p.out == signal || (shifts && (p.a == signal || p.b == signal))) {
      Flush(unit, w);
      break;
    }
  Add(w, nullptr, 0, signal, shifts, step);
}

void RebuildPlan::Combine(int unit, int a, int b, int out, int endWorker, const RebuildStep& step) {
  pending_[static_cast<size_t>(unit)].push_back(Pending{a, b, out, endWorker, step});
}

void RebuildPlan::Flush(int unit, int w) {
  std::vector<Pending>& list = pending_[static_cast<size_t>(unit)];
  for (const Pending& p : list) {
    const int reads[2] = {p.a, p.b};
    Add(w, reads, 2, p.out, false, p.step);
  }
  list.clear();
}

void RebuildPlan::EndFrame(ChannelBuffers& cur, ChannelBuffers& next, int n) {
  for (size_t u = 0; u < pending_.size(); ++u)
    if (!pending_[u].empty()) Flush(static_cast<int>(u), pending_[u].front().endWorker);
  const int history = cur.History();
  if (history > 0) {
    // Each signal's history is copied by the worker that wrote it last; one
    // that no step has written yet holds zeros in every set.
    for (int r = 0; r < cur.Rows(); ++r) {
      const int writer = uses_[static_cast<size_t>(r)].writer;
      if (writer < 0) continue;
      RebuildStep step;
      step.kind = RebuildStep::kCopy;
      step.a = cur.Row(r) + n - history;
      step.x = next.Row(r) - history;
      step.n = history;
      Add(writer, &r, 1, r, false, step);
    }
  }
  // The next frame's blocks rewrite the history in the next set only, which
  // none of this frame's steps touch.
  std::fill(access_.begin(), access_.end(), 0);
}
