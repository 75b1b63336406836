// Asynchronous operations of the engine (bundle loads, asset reads, web requests): a record with
// isDone, progress and completion callbacks.
//
// The work itself runs on the worker pool (or, for web requests, inside libcurl); its completion is
// only ever observed on the frame loop: once per frame, after the per-frame updates, the engine
// polls every running operation, and an operation that has finished sets its results, becomes done
// and runs its callbacks there. From a frame task:
//
//   auto request = bundle->LoadAssetAsync("panel", ObjectTemplate::StaticClass());
//   co_await request->Wait();
//   auto panel = request->asset();
//
// Without a running engine (tools) WaitForCompletion drives its operation directly. Operations are kept alive by the engine until they are done, so dropping the
// pointer after registering a callback is fine. Everything here is frame-loop only.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "engine/FrameTask.h"

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;
  virtual ~AsyncOperation();

  bool isDone() const { return done_; }
  // 0 to 1; exactly 1 once done.
  float progress() const { return done_ ? 1.0f : progress_.load(std::memory_order_relaxed); }
  // Runs `callback` when the operation is done (at once if it already is).
  void OnCompleted(std::function<void(AsyncOperation&)> callback);
  // A wait for frame tasks: resumes on the first frame check after the operation is done.
  WaitUntil Wait();
  // Polls every running operation (sleeping briefly between rounds) until this one is done.
  void WaitForCompletion();

  // One polling round over every running operation; the engine runs it once per frame.
  static void PollAll();
  static size_t RunningCount();
  // Hands a last reference over to the frame loop, which drops it on its next polling round: objects
  // with weak references must not be destroyed on a worker. Safe on any thread.
  static void ReleaseOnFrameLoop(std::shared_ptr<const void> last);
  // Starts polling an operation (its factory calls this once the work is started).
  static void Track(const std::shared_ptr<AsyncOperation>& operation);

 protected:
  AsyncOperation() = default;
  // Frame loop: true once the work has ended and the results are set. Called each round until then.
  virtual bool Poll() = 0;
  // May be called from any thread.
  void SetProgress(float progress) { progress_.store(progress, std::memory_order_relaxed); }
  // Ends the operation now (aborts): marks it done and runs its callbacks.
  void Finish();

 private:
  friend struct AsyncOperationPump;  // the engine's list of running operations
  std::atomic<float> progress_{0};
  bool done_ = false;
  bool tracked_ = false;
  std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

}  // namespace engine
