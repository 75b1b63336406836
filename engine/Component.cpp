/*
 * Moves a component between running and stopped as its enabled flag or its object's activity
 * changes, and hosts its frame tasks. Activation delivers OnEnable, then queues Start or, if that
 * already ran, joins the per-frame lists. Deactivation stops tasks and leaves the lists before
 * OnDisable.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace engine {

Component::~Component() {
  for (auto& task : tasks_) task.Stop();
}


bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The new flag value is kept even when the component cannot run yet; only the notifications are
  // skipped.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_ || IsDestroyed()) return;
  if (enabled && !running_) Activate();
  else if (!enabled && running_) Deactivate();
}

void Component::Activate() {
  running_ = true;
  Engine& engine = Engine::Current();
  OnEnable();
  if (!running_) return;  // disabled again inside OnEnable
  if (!started_) engine.QueueStart(this);
  else engine.AddToUpdates(this);
}

void Component::Deactivate() {
  running_ = false;
  StopAllTasks();
  // TryCurrent, because Current throws when no engine exists.
  if (Engine* engine = Engine::TryCurrent()) engine->RemoveFromUpdates(this);
  OnDisable();
}

void Component::Update() {
  // With the flag cleared, AddToUpdates will not list the component again when it is re-enabled.
  wantsUpdate_ = false;  // not overridden: leave the per-frame list for good
  Engine::Current().DropUpdate(this);
}

void Component::LateUpdate() {
  wantsLateUpdate_ = false;
  Engine::Current().DropLateUpdate(this);
}

TaskHandle Component::StartTask(FrameTask task) {
  if (!isActiveAndEnabled() || IsDestroyed()) {
    Log::Error("Frame task could not be started because the component is inactive", name());
    return {};
  }
  // Finished handles are dropped here, so the list does not grow with every task started.
  std::erase_if(tasks_, [](const TaskHandle& h) { return h.done(); });
  TaskHandle handle = Engine::Current().tasks().Start(std::move(task), this);
  if (!handle.done()) tasks_.push_back(handle);
  return handle;
}

void Component::StopTask(const TaskHandle& handle) {
  TaskHandle copy = handle;
  copy.Stop();
  std::erase(tasks_, handle);
}

void Component::StopAllTasks() {
  // The list is moved out first, so a task that touches tasks_ while stopping cannot disturb this
  // loop.
  auto tasks = std::move(tasks_);
  tasks_.clear();
  for (auto& task : tasks) task.Stop();
}

void Component::DestroyNow() {
  if (IsDestroyed()) return;
  if (gameObject_ && gameObject_->transform() == static_cast<Component*>(this)) {
    Log::Error("Cannot destroy the Transform of an object; destroy the object instead", gameObject_->name());
    return;
  }
  if (gameObject_) gameObject_->DestroyComponent(this);
  else Object::DestroyNow();
}

}  // namespace engine
