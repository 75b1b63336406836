#include "startup/OrvelDispatcher.h"

#include <exception>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace redoubt {
namespace {
std::mutex& QueueLock() {
  static std::mutex lock;
  return lock;
}
std::vector<OrvelDispatcher::Task>& PostTasks() {
  static std::vector<OrvelDispatcher::Task> tasks;
  return tasks;
}
}  // namespace

engine::Weak<OrvelDispatcher>& OrvelDispatcher::instanceRef() {
  static engine::Weak<OrvelDispatcher> instance;
  return instance;
}

void OrvelDispatcher::CheckInstance() {
  if (instanceRef() || !engine::Application::isPlaying()) return;
  auto* go = engine::GameObject::Create("OrvelDispatcher");
  instanceRef() = go->AddComponent<OrvelDispatcher>();
  engine::Object::DontDestroyOnLoad(go);
}

OrvelDispatcher* OrvelDispatcher::Instance() {
  CheckInstance();
  return instanceRef().get();
}

void OrvelDispatcher::PostTask(Task task) {
  std::lock_guard lock(QueueLock());
  PostTasks().push_back(std::move(task));
}

size_t OrvelDispatcher::QueuedCount() {
  std::lock_guard lock(QueueLock());
  return PostTasks().size();
}

void OrvelDispatcher::Awake() { engine::Object::DontDestroyOnLoad(gameObject()); }

void OrvelDispatcher::Update() {
  {
    std::lock_guard lock(QueueLock());
    auto& queue = PostTasks();
    executing_.insert(executing_.end(), std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.clear();
  }
  for (size_t i = 0; i < executing_.size(); ++i) {
    try {
      if (executing_[i]) executing_[i]();
    } catch (const std::exception& e) {
      engine::Log::Error(e.what(), name());
    } catch (...) {
      engine::Log::Error("dispatched callback failed", name());
    }
  }
  executing_.clear();
}

void OrvelDispatcher::OnDestroy() {
  {
    std::lock_guard lock(QueueLock());
    PostTasks().clear();
  }
  executing_.clear();
  if (instanceRef().get() == this) instanceRef().reset();
}

}  // namespace redoubt
