#include "engine/AsyncOperation.h"

#include <chrono>
#include <thread>

#include "engine/Engine.h"
#include "engine/FrameQueue.h"
#include "engine/Log.h"

namespace engine {
namespace {

// Workers hand over their last references to results here; the frame loop drops them.
FrameQueue& ReleaseList() {
  static FrameQueue list("releasing an operation's result failed");
  return list;
}

}  // namespace

// The operations an engine polls after every update; made with its hook on first use.
struct AsyncOperationPump {
  AsyncOperationPump() {
    Engine::Current().AddAfterUpdateHook([this] { Poll(); });
  }
  void Poll() {
    ReleaseList().RunBatch();
    // Callbacks may start operations (appended, polled from the next round on) or drop them.
    size_t count = running.size();
    for (size_t i = 0; i < count && i < running.size(); ++i) {
      std::shared_ptr<AsyncOperation> op = running[i];
      if (!op->done_ && op->Poll()) op->Finish();
    }
    std::erase_if(running, [](const std::shared_ptr<AsyncOperation>& op) { return op->isDone(); });
  }
  std::vector<std::shared_ptr<AsyncOperation>> running;
};

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (!callback) return;
  if (done_) callback(*this);
  else callbacks_.push_back(std::move(callback));
}

WaitUntil AsyncOperation::Wait() {
  return WaitUntil{[self = shared_from_this()] { return self->isDone(); }};
}

void AsyncOperation::WaitForCompletion() {
  auto self = shared_from_this();
  while (!done_) {
    if (Engine::TryCurrent()) PollAll();
    else if (Poll()) Finish();  // tools without an engine wait on their own
    if (!done_) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void AsyncOperation::Track(const std::shared_ptr<AsyncOperation>& operation) {
  if (operation->tracked_ || operation->done_) return;
  Engine* engine = Engine::TryCurrent();
  if (!engine) return;  // WaitForCompletion drives it
  operation->tracked_ = true;
  engine->Slot<AsyncOperationPump>().running.push_back(operation);
}

void AsyncOperation::Finish() {
  if (done_) return;
  done_ = true;
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : callbacks) {
    try {
      cb(*this);
    } catch (const std::exception& e) {
      Log::Error(std::string("Completion callback failed: ") + e.what());
    }
  }
}

void AsyncOperation::ReleaseOnFrameLoop(std::shared_ptr<const void> last) {
  if (last) ReleaseList().Push([held = std::move(last)] {});
}

void AsyncOperation::PollAll() {
  if (Engine* engine = Engine::TryCurrent()) engine->Slot<AsyncOperationPump>().Poll();
  else ReleaseList().RunBatch();
}

size_t AsyncOperation::RunningCount() {
  Engine* engine = Engine::TryCurrent();
  AsyncOperationPump* pump = engine ? engine->FindSlot<AsyncOperationPump>() : nullptr;
  return pump ? pump->running.size() : 0;
}

}  // namespace engine
