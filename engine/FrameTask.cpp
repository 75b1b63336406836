/*
 * Drives coroutines from their first run to their end. An await_transform overload records on the
 * task's state what it waits for; control then returns to Resume, which puts the state on the
 * end-of-frame list or the general one. The two resume passes take their list and resume what is
 * due, with Ready deciding for the general list. The state owns the coroutine frame, and each
 * place that destroys it early first empties the handle, so it is destroyed once.
 */
#include "engine/FrameTask.h"

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {

using detail::TaskState;
using detail::TaskWait;

TaskState::~TaskState() {
  if (handle) handle.destroy();
}

// Does nothing for an empty handle or an ended task. The scheduler's lists are not searched: a
// stopped entry stays, and is counted by WaitingCount, until the next pass drops it.
void TaskHandle::Stop() {
  if (!state_ || state_->done()) return;
  TaskState& s = *state_;
  s.stopped = true;
  s.host = nullptr;
  s.wait = TaskWait::None;
  s.condition = nullptr;
  s.awaited.reset();
  // A running task is destroyed by its resumer once it suspends.
  if (!s.running && s.handle) std::exchange(s.handle, {}).destroy();
}

// The exception ends the task here. Resume then marks it finished, so a task waiting for it
// carries on as after a normal return.
void FrameTask::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("Frame task failed: ") + e.what());
  } catch (...) {
    Log::Error("Frame task failed with an unknown error");
  }
}

FrameTask::Waiting FrameTask::promise_type::await_transform(NextFrame) {
  state->wait = TaskWait::NextFrame;
  return {false};
}
FrameTask::Waiting FrameTask::promise_type::await_transform(EndOfFrame) {
  state->wait = TaskWait::EndOfFrame;
  return {false};
}
FrameTask::Waiting FrameTask::promise_type::await_transform(WaitSeconds w) {
  state->wait = TaskWait::Seconds;
  // The deadline is fixed when the wait begins: at time 12.0, a wait of 0.5 is over in the first
  // pass whose time is at least 12.5. Zero or less still suspends until a later pass.
  state->deadline = Time::time() + w.seconds;
  return {false};
}
FrameTask::Waiting FrameTask::promise_type::await_transform(WaitRealSeconds w) {
  state->wait = TaskWait::RealSeconds;
  state->deadline = Time::realtimeSinceStartup() + w.seconds;
  return {false};
}
FrameTask::Waiting FrameTask::promise_type::await_transform(WaitUntil w) {
  if (w.condition && w.condition()) return {true};
  state->wait = TaskWait::Until;
  state->condition = std::move(w.condition);
  return {false};
}
FrameTask::Waiting FrameTask::promise_type::await_transform(WaitWhile w) {
  // A missing condition counts as false, so the task goes on without suspending.
  if (!w.condition || !w.condition()) return {true};
  state->wait = TaskWait::While;
  state->condition = std::move(w.condition);
  return {false};
}
FrameTask::Waiting FrameTask::promise_type::await_transform(const TaskHandle& other) {
  if (other.done()) return {true};
  state->wait = TaskWait::Task;
  state->awaited = other.state();
  return {false};
}
// Starting the child runs it up to its first wait, so if it ends there the parent does not
// suspend. Stopping the parent through its handle just drops its reference to the child, which
// keeps running.
FrameTask::Waiting FrameTask::promise_type::await_transform(FrameTask child) {
  // The child runs on the same host, so it stops with it.
  TaskHandle handle = state->host ? state->host->StartTask(std::move(child))
                                  : Engine::Current().tasks().Start(std::move(child), nullptr);
  return await_transform(handle);
}

TaskScheduler::~TaskScheduler() { StopAll(); }

TaskHandle TaskScheduler::Start(FrameTask task, Component* host) {
  auto state = std::make_shared<TaskState>();
  // Taking the handle out keeps the FrameTask's destructor from destroying the coroutine. A
  // moved-from task has none and yields an empty handle.
  FrameTask::Handle h = std::exchange(task.handle_, {});
  if (!h) return {};
  // Must be set before the first resume, because the await_transform overloads write through this
  // raw pointer.
  h.promise().state = state.get();
  state->handle = h;
  state->host = host;
  Resume(state);
  return TaskHandle(state);
}

void TaskScheduler::Resume(const std::shared_ptr<TaskState>& state) {
  if (!state->handle || state->done()) return;
  state->wait = TaskWait::None;
  // While this is set, Stop only marks the task, since a coroutine frame cannot be destroyed while
  // its own code is executing. The check after the resume then does the destroying.
  state->running = true;
  state->handle.resume();
  state->running = false;
  if (state->handle.done() || state->stopped) {
    if (!state->stopped) state->finished = true;
    std::exchange(state->handle, {}).destroy();
    state->condition = nullptr;
    state->awaited.reset();
    return;
  }
  if (state->wait == TaskWait::EndOfFrame) endOfFrame_.push_back(state);
  else waiting_.push_back(state);  // an unknown awaitable counts as the next frame
}

bool TaskScheduler::Ready(TaskState& s) const {
  switch (s.wait) {
    case TaskWait::None:
    case TaskWait::NextFrame:
    case TaskWait::EndOfFrame: return true;
    case TaskWait::Seconds: return Time::time() >= s.deadline;
    case TaskWait::RealSeconds: return Time::realtimeSinceStartup() >= s.deadline;
    case TaskWait::Until: return s.condition();
    case TaskWait::While: return !s.condition();
    case TaskWait::Task: return !s.awaited || s.awaited->done();
  }
  return true;
}

void TaskScheduler::ResumeFrameWaiters() {
  // The list is taken first, so a task that waits again or is started during the pass goes to the
  // next one; looping over the live list could resume it again at once.
  auto current = std::move(waiting_);
  waiting_.clear();
  for (auto& state : current) {
    // A task resumed earlier in this pass may have stopped this one.
    if (state->done()) continue;
    bool ready;
    try {
      ready = Ready(*state);
    } catch (const std::exception& e) {
      Log::Error(std::string("Frame task condition failed: ") + e.what());
      TaskHandle(state).Stop();
      continue;
    }
    if (ready) Resume(state);
    else waiting_.push_back(state);
  }
}

void TaskScheduler::ResumeEndOfFrame() {
  auto current = std::move(endOfFrame_);
  endOfFrame_.clear();
  for (auto& state : current)
    if (!state->done()) Resume(state);
}

void TaskScheduler::StopAll() {
  // Destroying a coroutine runs the destructors of its locals, which may touch the scheduler; with
  // the lists moved out, that cannot change the vectors being walked.
  auto waiting = std::move(waiting_);
  auto end = std::move(endOfFrame_);
  waiting_.clear();
  endOfFrame_.clear();
  for (auto& s : waiting) TaskHandle(s).Stop();
  for (auto& s : end) TaskHandle(s).Stop();
}

}  // namespace engine
