#include "platform/ActionQueue.h"

#include <exception>

#include "engine/Log.h"

namespace redoubt {

void ActionQueue::Push(Action action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  actions_.push_back(std::move(action));
}

void ActionQueue::Drain() {
  for (;;) {
    Action action;
    {
      std::lock_guard lock(mutex_);
      if (actions_.empty()) return;
      action = std::move(actions_.front());
      actions_.pop_front();
    }
    try {
      action();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Android action failed: ") + e.what());
    }
  }
}

size_t ActionQueue::size() const {
  std::lock_guard lock(mutex_);
  return actions_.size();
}

}  // namespace redoubt
