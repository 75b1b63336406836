// A small pool of threads for the engine's asynchronous file reading and decoding.
//
// Jobs must not touch the frame loop's objects: they work on data they own (shared by shared_ptr)
// and hand results back through atomics or locked state that an AsyncOperation polls on the frame
// loop. Jobs left in the queue when the pool is destroyed are dropped; running ones are joined.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
 public:
  // The engine's pool: two to four threads depending on the machine.
  static WorkerPool& Shared();

  explicit WorkerPool(unsigned threads);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool();

  void Submit(std::function<void()> job);
  // Whether the calling thread is a thread of some WorkerPool.
  static bool IsWorkerThread();
  unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace engine
