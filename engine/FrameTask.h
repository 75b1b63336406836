// Frame tasks: C++20 coroutines that the frame loop resumes.
//
//   FrameTask Blink(Lamp* lamp) {
//     for (;;) {
//       lamp->Toggle();
//       co_await WaitSeconds{0.5};
//     }
//   }
//   TaskHandle h = lamp->StartTask(Blink(lamp));
//
// A task runs at once until its first wait. It can wait for the next frame (resumed after Update),
// the end of the frame, scaled or real seconds, a condition, or another task (co_await a TaskHandle,
// or co_await a FrameTask to run it as a child on the same host). A task ends when it returns, when it
// is stopped through its handle, or when its host component is disabled or destroyed; a stopped task's
// coroutine frame (and its locals) is destroyed as soon as it is not running.
//
// Everything here belongs to the frame loop; no other thread may start, stop or query tasks.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Component;
class FrameTask;

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
  double seconds;
};  // scaled game time
struct WaitRealSeconds {
  double seconds;
};  // real time, unaffected by the time scale
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitWhile {
  std::function<bool()> condition;
};

namespace detail {

enum class TaskWait { None, NextFrame, EndOfFrame, Seconds, RealSeconds, Until, While, Task };

struct TaskState {
  std::coroutine_handle<> handle;  // owned; null once the task has ended
  Component* host = nullptr;       // cleared when stopped
  TaskWait wait = TaskWait::None;
  double deadline = 0;
  std::function<bool()> condition;
  std::shared_ptr<TaskState> awaited;
  bool running = false;
  bool finished = false;
  bool stopped = false;

  bool done() const { return finished || stopped; }
  ~TaskState();
};

}  // namespace detail

// Refers to a started task. Copies refer to the same task; an empty handle refers to none.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}

  bool done() const { return !state_ || state_->done(); }
  bool stopped() const { return state_ && state_->stopped; }
  void Stop();
  explicit operator bool() const { return state_ != nullptr; }
  friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.state_ == b.state_; }

  const std::shared_ptr<detail::TaskState>& state() const { return state_; }

 private:
  std::shared_ptr<detail::TaskState> state_;
};

class FrameTask {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct Waiting {
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::TaskState* state = nullptr;

    FrameTask get_return_object() { return FrameTask(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    Waiting await_transform(NextFrame);
    Waiting await_transform(EndOfFrame);
    Waiting await_transform(WaitSeconds w);
    Waiting await_transform(WaitRealSeconds w);
    Waiting await_transform(WaitUntil w);
    Waiting await_transform(WaitWhile w);
    Waiting await_transform(const TaskHandle& other);
    Waiting await_transform(FrameTask child);
  };

  FrameTask(FrameTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  FrameTask& operator=(FrameTask&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  FrameTask(const FrameTask&) = delete;
  ~FrameTask() {
    if (handle_) handle_.destroy();  // never started
  }

 private:
  friend class TaskScheduler;
  explicit FrameTask(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Owned by the engine: the waiting lists and the resume passes of the frame.
class TaskScheduler {
 public:
  TaskScheduler() = default;
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;
  ~TaskScheduler();

  TaskHandle Start(FrameTask task, Component* host);
  void ResumeFrameWaiters();  // next frame, seconds, conditions, other tasks
  void ResumeEndOfFrame();
  void StopAll();
  size_t WaitingCount() const { return waiting_.size() + endOfFrame_.size(); }

 private:
  void Resume(const std::shared_ptr<detail::TaskState>& state);
  bool Ready(detail::TaskState& state) const;

  std::vector<std::shared_ptr<detail::TaskState>> waiting_;
  std::vector<std::shared_ptr<detail::TaskState>> endOfFrame_;
};

}  // namespace engine
