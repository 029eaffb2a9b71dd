#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of worker threads that run tasks in the order they were
// queued. A task is told which worker runs it, so that it can use working
// memory of that worker's own. Failures to start threads or to queue a task
// are results, never exceptions.
class WorkerPool {
 public:
  using Task = std::function<void(int worker)>;

  WorkerPool() = default;
  ~WorkerPool() { Stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts up to `threads` workers; returns how many run (0 when none could
  // be started).
  int Start(int threads);
  int Threads() const { return static_cast<int>(threads_.size()); }

  // Queues a task; false when memory for it cannot be had (it then never
  // runs).
  bool Submit(Task task);

  // Lets the running tasks end, drops the queued ones and joins the workers.
  void Stop();

 private:
  void Work(int worker);

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
