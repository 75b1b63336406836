// An event that wakes one waiter and resets itself. A Set with nobody waiting is kept until the next
// Wait, so a wake-up sent just before the waiter blocks is never lost.
#pragma once

#include <condition_variable>
#include <mutex>

namespace redoubt {

class AutoResetEvent {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      signalled_ = true;
    }
    cv_.notify_one();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

}  // namespace redoubt
