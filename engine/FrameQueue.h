// The one way from other threads onto the frame loop.
//
// LockedQueue<T> is a first-in first-out list whose every operation takes the list's own lock:
// producers on any thread, one consumer on the frame loop. FrameQueue is a LockedQueue of actions
// with the two ways of running them that the host uses:
//   RunBatch()       runs what was queued when it started, in order (an action that queues more
//                    leaves it for the next batch);
//   RunUntilEmpty()  takes actions from the front until none is left (queued ones run in the same call).
// The lock is never held while an action runs; a failing action is logged and the rest still run.
// The dispatcher, the Android action queue, the connection's queues and the asynchronous operations'
// release list are built on it.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace engine {

template <class T>
class LockedQueue {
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
  // Everything queued so far, oldest first.
  std::deque<T> TakeAll() {
    std::lock_guard lock(mutex_);
    return std::exchange(items_, {});
  }
  size_t Size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }
  bool Empty() const { return Size() == 0; }
  void Clear() { TakeAll(); }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
};

class FrameQueue : public LockedQueue<std::function<void()>> {
 public:
  using Action = std::function<void()>;
  // A failing action logs "<what>: <message>".
  explicit FrameQueue(std::string_view what) : what_(what) {}
  void RunBatch();
  void RunUntilEmpty();

 private:
  void RunOne(const Action& action) const;
  std::string_view what_;
};

}  // namespace engine
