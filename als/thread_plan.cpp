#include "als/thread_plan.h"

#include <algorithm>

ThreadPlan PlanThreads(int threads, int64_t tasks, int framesPerTask, TaskOrder order, int64_t frameBytes) {
  ThreadPlan p;
  const int64_t perTask = std::max(framesPerTask, 1);
  int64_t t = std::max<int64_t>(1, std::min<int64_t>(threads, tasks));
  // Enough frames for the pieces in flight, a few per worker at least; then
  // the budget.
  const int64_t pieces = order == TaskOrder::kOneAhead ? t + 1 : 2 * t;
  int64_t slots = std::max(kSlotsPerThread * t, pieces * perTask);
  slots = std::min(slots, std::max<int64_t>(2, kWindowBytes / std::max<int64_t>(frameBytes, 1)));
  slots = std::max<int64_t>(slots, 2);
  // A worker more than the frames in flight could keep busy would idle.
  t = std::max<int64_t>(1, std::min(t, slots / perTask > 0 ? slots / perTask : 1));
  p.threads = static_cast<int>(t);
  p.slots = static_cast<int>(slots);
  return p;
}
