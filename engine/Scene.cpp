/*
 * Queues scene loads and unloads during a frame and carries them out in ApplyPendingLoads: unloads
 * first, then one single load, then the additive ones. Build gives each loaded scene a new handle,
 * which ties together the handle list, the handle-to-path list and the root objects that carry it.
 * Builders come from the registered list or, for unregistered paths, from the shared path source.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace engine {
namespace {
SceneManager::PathSource& Source() {
  static SceneManager::PathSource source;
  return source;
}
std::function<void()> BuilderFromSource(const std::string& path) {
  return Source() ? Source()(path) : std::function<void()>();
}
}  // namespace

void SceneManager::SetPathSource(PathSource source) { Source() = std::move(source); }

void SceneManager::Register(int buildIndex, std::string path, std::function<void()> build) {
  // Registering a build index again replaces its earlier scene. Pointers returned by Find and
  // FindByPath don't survive this call.
  std::erase_if(scenes_, [&](const SceneInfo& s) { return s.buildIndex == buildIndex; });
  scenes_.push_back({buildIndex, std::move(path), std::move(build)});
}

const SceneInfo* SceneManager::Find(int buildIndex) const {
  for (auto& s : scenes_)
    if (s.buildIndex == buildIndex) return &s;
  return nullptr;
}

const SceneInfo* SceneManager::FindByPath(const std::string& path) const {
  for (auto& s : scenes_)
    if (s.path == path) return &s;
  return nullptr;
}

bool SceneManager::IsRegistered(int buildIndex) const { return Find(buildIndex) != nullptr; }

void SceneManager::LoadScene(int buildIndex) {
  if (!Find(buildIndex)) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not registered");
    return;
  }
  // One slot, not a queue: a second LoadScene before the end of the frame replaces the first.
  pendingSingle_ = buildIndex;
}

void SceneManager::LoadSceneAdditive(const std::string& path) {
  if (!FindByPath(path) && !BuilderFromSource(path)) {
    Log::Error("Scene '" + path + "' is not registered");
    return;
  }
  pendingAdditive_.push_back(path);
}

void SceneManager::UnloadScene(const std::string& path) { pendingUnload_.push_back(path); }

bool SceneManager::IsSceneLoaded(const std::string& path) const {
  for (auto& [handle, p] : paths_)
    if (p == path) return true;
  return false;
}

void SceneManager::ApplyPendingLoads() {
  auto unloads = std::move(pendingUnload_);
  pendingUnload_.clear();
  for (auto& path : unloads) {
    // Searches from the back, so the newest of several scenes with the same path is closed.
    auto it = std::find_if(paths_.rbegin(), paths_.rend(), [&](auto& entry) { return entry.second == path; });
    if (it == paths_.rend()) continue;
    int handle = it->first;
    // A reverse iterator's base() lies one past its element, hence the step: for a match at index
    // 2, it.base() is index 3 and next(it).base() is index 2.
    paths_.erase(std::next(it).base());
    std::erase(loaded_, handle);
    // Roots are gathered before any is destroyed, so destruction can't disturb the walk. Weak
    // references skip those already gone by their turn.
    std::vector<Weak<GameObject>> doomed;
    for (GameObject* go : Engine::Current().AllObjects())
      if (!go->transform()->parent() && go->sceneHandle() == handle) doomed.emplace_back(go);
    for (auto& w : doomed)
      if (GameObject* go = w.get()) Object::DestroyImmediate(go);
  }
  if (pendingSingle_ >= 0) {
    // Cleared before the builder runs, so a LoadScene made by the builder waits for the next call.
    // The single load precedes the additive ones because its UnloadAll would destroy them.
    int index = std::exchange(pendingSingle_, -1);
    LoadNow(index);
  }
  auto additive = std::move(pendingAdditive_);
  pendingAdditive_.clear();
  for (auto& path : additive) {
    if (const SceneInfo* info = FindByPath(path)) Build(*info, false);
    else if (auto builder = BuilderFromSource(path)) Build(SceneInfo{-1, path, std::move(builder)}, false);
  }
}

void SceneManager::LoadNow(int buildIndex) {
  if (const SceneInfo* info = Find(buildIndex)) Build(*info, true);
}

void SceneManager::UnloadAll() {
  Engine& engine = Engine::Current();
  std::vector<Weak<GameObject>> doomed;
  for (GameObject* go : engine.AllObjects())
    if (!go->transform()->parent() && go->sceneHandle() != kDontDestroyOnLoad) doomed.emplace_back(go);
  for (auto& w : doomed)
    if (GameObject* go = w.get()) Object::DestroyImmediate(go);
  loaded_.clear();
  paths_.clear();
}

void SceneManager::Build(const SceneInfo& info, bool single) {
  SceneInfo copy = info;  // the builder may register scenes
  if (single) UnloadAll();
  int handle = nextHandle_++;
  loaded_.push_back(handle);
  paths_.emplace_back(handle, copy.path);
  // An additive scene is active only while its builder runs: with 3 active and new handle 4,
  // active_ goes 3, 4, 3. A single load stays active.
  int previous = active_;
  active_ = handle;
  if (single) activeIndex_ = copy.buildIndex;
  if (copy.build) copy.build();
  if (!single) active_ = previous;
}

}  // namespace engine
