/*
 * Runs queued actions one at a time and turns an exception into a log line, so the loop goes on to
 * the next action.
 */
#include "engine/FrameQueue.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace engine {

void FrameQueue::RunOne(const Action& action) const {
  try {
    // Calling an empty std::function would throw, so it is skipped silently.
    if (action) action();
  } catch (const std::exception& e) {
    Log::Error(std::string(what_) + ": " + e.what());
  } catch (...) {
    Log::Error(std::string(what_) + ": an unknown exception");
  }
}

void FrameQueue::RunBatch() {
  for (const Action& action : TakeAll()) RunOne(action);
}

void FrameQueue::RunUntilEmpty() {
  while (std::optional<Action> action = TryPop()) RunOne(*action);
}

}  // namespace engine
