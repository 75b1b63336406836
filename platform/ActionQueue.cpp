/*
 * Forwards actions to the frame queue, dropping an empty function before it is queued.
 */
#include "platform/ActionQueue.h"

namespace redoubt {

void ActionQueue::Push(Action action) {
  if (action) actions_.Push(std::move(action));
}

void ActionQueue::Drain() { actions_.RunUntilEmpty(); }

size_t ActionQueue::size() const { return actions_.Size(); }

}  // namespace redoubt
