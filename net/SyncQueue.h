// A first-in first-out list whose every operation takes the list's own lock: producers on any thread,
// one consumer that takes the head.
#pragma once

#include <deque>
#include <mutex>
#include <optional>

namespace redoubt {

template <class T>
class SyncQueue {
 public:
  void Push(T item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
  }
  // Removes and returns the head, or nothing when empty.
  std::optional<T> TryPop() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  size_t Size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }
  bool Empty() const { return Size() == 0; }
  void Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
};

}  // namespace redoubt
