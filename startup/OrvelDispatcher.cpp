/*
 * Runs posted callbacks on the frame loop, joining PostTask to Update through one process-wide
 * queue. CheckInstance makes a dispatcher when the per-engine weak reference is empty, and
 * Instance goes through it first. The queue is separate from the component, so posting needs no
 * dispatcher.
 */
#include "startup/OrvelDispatcher.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FrameQueue.h"
#include "engine/GameObject.h"

namespace redoubt {
namespace {
// Process-wide: tasks posted before the dispatcher exists wait for it.
engine::FrameQueue& PostTasks() {
  static engine::FrameQueue tasks("dispatched callback failed");
  return tasks;
}
}  // namespace

engine::Weak<OrvelDispatcher>& OrvelDispatcher::instanceRef() { return engine::PerEngine<engine::Weak<OrvelDispatcher>>(); }

void OrvelDispatcher::CheckInstance() {
  if (instanceRef() || !engine::Application::isPlaying()) return;
  auto* go = engine::GameObject::Create("OrvelDispatcher");
  instanceRef() = go->AddComponent<OrvelDispatcher>();
  engine::Object::DontDestroyOnLoad(go);
}

// Gives null when none exists and the application is not playing.
OrvelDispatcher* OrvelDispatcher::Instance() {
  CheckInstance();
  return instanceRef().get();
}

void OrvelDispatcher::PostTask(Task task) { PostTasks().Push(std::move(task)); }

size_t OrvelDispatcher::QueuedCount() { return PostTasks().Size(); }

void OrvelDispatcher::Awake() { engine::Object::DontDestroyOnLoad(gameObject()); }

void OrvelDispatcher::Update() { PostTasks().RunBatch(); }

void OrvelDispatcher::OnDestroy() {
  // Drops tasks still waiting, so a later dispatcher does not run them.
  PostTasks().Clear();
  // Another dispatcher may be the registered one; destroying this one must not unregister it.
  if (instanceRef().get() == this) instanceRef().reset();
}

}  // namespace redoubt
