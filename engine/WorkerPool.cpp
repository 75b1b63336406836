/*
 * Runs queued jobs in the order they came on a fixed set of threads, which sleep on one condition
 * variable until a job or the stop flag appears under the shared mutex.
 */
#include "engine/WorkerPool.h"

#include <algorithm>

#include "engine/Log.h"

namespace engine {
namespace {
thread_local bool onWorker = false;
}

bool WorkerPool::IsWorkerThread() { return onWorker; }

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
  return pool;
}

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  // The mutex has to be free again here, because each thread retakes it to see stopping_ and
  // return.
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::Run() {
  onWorker = true;
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs outside the lock, so a long one holds up neither Submit nor the other threads.
    try {
      job();
    } catch (const std::exception& e) {
      Log::Error(std::string("Worker job failed: ") + e.what());
    }
  }
}

}  // namespace engine
