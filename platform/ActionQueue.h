// Parameterless actions handed to the frame loop by Android threads.
//
// Push may be called from any thread. Drain runs on the frame loop: it takes actions from the front
// until the queue is empty, so an action pushed while draining runs in the same drain. The lock is
// never held while an action runs. A failing action is logged and the rest still run.
#pragma once

#include <functional>

#include "engine/FrameQueue.h"

namespace redoubt {

class ActionQueue {
 public:
  using Action = std::function<void()>;

  void Push(Action action);
  void Drain();
  size_t size() const;

 private:
  engine::FrameQueue actions_{"Android action failed"};
};

}  // namespace redoubt
