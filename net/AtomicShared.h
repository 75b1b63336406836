// A shared pointer that threads load, store and swap as one step each. A small mutex rather than
// std::atomic<std::shared_ptr>: the standard library's lock-bit version is invisible to the thread
// sanitizer, and uncontended locking costs the same here.
#pragma once

#include <memory>
#include <mutex>

namespace redoubt {

template <class T>
class AtomicShared {
 public:
  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void store(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    value_.swap(value);
  }  // the old value is released outside the lock
  std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    value_.swap(value);
    return value;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

}  // namespace redoubt
