#include "engine/AsyncOperation.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace engine {
namespace {

struct Pump {
  std::vector<std::shared_ptr<AsyncOperation>> running;
  Engine* hookedEngine = nullptr;
  std::mutex releaseMutex;
  std::vector<std::shared_ptr<const void>> toRelease;  // handed over by workers
};
Pump& ThePump() {
  static Pump pump;
  return pump;
}

// Lives inside the engine's hook; when the engine (and with it the hook) goes, the next engine
// needs a hook of its own.
struct HookGuard {
  ~HookGuard() { ThePump().hookedEngine = nullptr; }
};

void EnsureHook() {
  Engine* engine = Engine::TryCurrent();
  Pump& pump = ThePump();
  if (!engine || pump.hookedEngine == engine) return;
  pump.hookedEngine = engine;
  engine->AddAfterUpdateHook([guard = std::make_shared<HookGuard>()] { AsyncOperation::PollAll(); });
}

}  // namespace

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
    PollAll();
    if (!done_) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void AsyncOperation::Track(const std::shared_ptr<AsyncOperation>& operation) {
  if (operation->tracked_ || operation->done_) return;
  operation->tracked_ = true;
  ThePump().running.push_back(operation);
  EnsureHook();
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
  if (!last) return;
  Pump& pump = ThePump();
  std::lock_guard lock(pump.releaseMutex);
  pump.toRelease.push_back(std::move(last));
}

void AsyncOperation::PollAll() {
  Pump& pump = ThePump();
  {
    std::vector<std::shared_ptr<const void>> released;
    {
      std::lock_guard lock(pump.releaseMutex);
      released.swap(pump.toRelease);
    }
  }
  // Callbacks may start operations (appended, polled from the next round on) or drop them.
  size_t count = pump.running.size();
  for (size_t i = 0; i < count && i < pump.running.size(); ++i) {
    std::shared_ptr<AsyncOperation> op = pump.running[i];
    if (!op->done_ && op->Poll()) op->Finish();
  }
  std::erase_if(pump.running, [](const std::shared_ptr<AsyncOperation>& op) { return op->done_; });
}

size_t AsyncOperation::RunningCount() { return ThePump().running.size(); }

}  // namespace engine
