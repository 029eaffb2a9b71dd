/*
 * Runs queued tasks on threads that share one mutex-guarded deque. Submit wakes one worker, which
 * takes the front task and runs it unlocked, so tasks can overlap. Start calls Stop first, so a
 * restart joins the old workers before making new ones.
 */
#include "als/worker_pool.h"

#include <exception>

int WorkerPool::Start(int threads) {
  Stop();
  stopping_ = false;
  try {
    threads_.reserve(static_cast<size_t>(threads > 0 ? threads : 0));
    for (int i = 0; i < threads; ++i) threads_.emplace_back(&WorkerPool::Work, this, i);
  } catch (const std::exception&) {
    // Too few threads or too little memory: the ones started serve.
  }
  return Threads();
}

bool WorkerPool::Submit(Task task) {
  try {
    std::lock_guard<std::mutex> lock(m_);
    queue_.push_back(std::move(task));
  } catch (const std::exception&) {
    return false;
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

void WorkerPool::Work(int worker) {
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(m_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Tested before the queue, so a stopping worker takes no further task.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task(worker);
  }
}
