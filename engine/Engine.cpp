/*
 * Owns the game objects and drives them frame by frame. Step advances time, delivers pending
 * Starts, then runs updates, frame tasks, late updates and the layout and render callbacks, and
 * leaves destruction and scene loads to the end. The per-frame lists hold raw component pointers
 * whose slots are mirrored in the components, so removal is a constant-time nulling and a later
 * compaction closes the gaps. One engine at a time is current, and the static time accessors read
 * from it.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace engine {
namespace {
Engine* current = nullptr;
std::vector<void (*)()>& StartupHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}
}  // namespace

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
  static uint64_t lastSerial = 0;
  serial_ = ++lastSerial;
  if (current) throw std::logic_error("only one Engine may exist at a time");
  current = this;
  // Both start from the same reading, so the first frame's delta counts from construction.
  startReal_ = lastReal_ = clock_->Now();
  Application::SetPlaying(true);
  Application::ClearQuit();
  AnnounceStaticChange();  // per-engine instances start over
}

Engine::~Engine() {
  tearingDown_ = true;
  tasks_.StopAll();
  // Roots first; each takes its subtree with it.
  for (int pass = 0; pass < 8 && !objects_.empty(); ++pass) {
    // Weak handles, since destroying one root may also destroy another in this snapshot.
    std::vector<Weak<GameObject>> roots;
    for (auto& go : objects_)
      if (!go->transform()->parent()) roots.emplace_back(go.get());
    for (auto& root : roots)
      if (GameObject* go = root.get()) go->DestroyNow();
  }
  objects_.clear();
  tasks_.StopAll();
  while (!slotOrder_.empty()) {  // a slot's teardown may still reach (or make) another
    const size_t index = slotOrder_.back();
    slotOrder_.pop_back();
    // The slot leaves the order list before it is destroyed at the end of this iteration, so its
    // destructor can change that list.
    std::unique_ptr<SlotBase> slot = std::move(slots_[index]);
  }
  Application::SetPlaying(false);
  // Cleared only now, so that callbacks run during the teardown above can still reach the engine
  // through Current.
  current = nullptr;
  AnnounceStaticChange();
}

size_t Engine::NextSlotIndex() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

Engine& Engine::Current() {
  if (!current) throw std::logic_error("no Engine is running");
  return *current;
}

Engine* Engine::TryCurrent() { return current; }

void Engine::AddStartupHook(void (*hook)()) {
  auto& hooks = StartupHooks();
  // A hook added twice still runs once.
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void Engine::AdvanceTime() {
  double now = clock_->Now();
  // Caps the step after a stall. With a maximum of 0.25 and a timeScale of 0.5, a 2 second gap
  // adds 0.25 to unscaledTime and 0.125 to time, while realtimeSinceStartup moves the full 2.
  double delta = std::clamp(now - lastReal_, 0.0, time_.maximumDeltaTime);
  lastReal_ = now;
  time_.realtimeSinceStartup = now - startReal_;
  time_.unscaledDeltaTime = delta;
  time_.unscaledTime += delta;
  time_.deltaTime = delta * time_.timeScale;
  time_.time += time_.deltaTime;
  ++time_.frameCount;
  AnnounceStaticChange();  // scripts keep the frame's time values as fields
}

void Engine::Step() {
  clock_->BeginFrame();
  AdvanceTime();
  if (!started_) {
    started_ = true;
    // Scene 0 is loaded only if nothing was loaded before the first frame; startup hooks run after
    // it.
    if (scenes_.IsRegistered(0) && scenes_.loadedScenes().empty()) scenes_.LoadNow(0);
    for (auto& hook : StartupHooks()) hook();
  }

  input_.BeginFrame(time_.realtimeSinceStartup);

  // The queue is moved out first, so components enabled during these Starts wait for the next
  // frame.
  auto starting = std::move(pendingStart_);
  pendingStart_.clear();
  for (Component* c : starting) {
    if (!c || !c->running_ || c->started_) continue;
    // Set before the call, so disabling and re-enabling inside Start does not queue a second
    // Start.
    c->started_ = true;
    // Start may destroy its own component; the weak handle tells before c is touched again.
    Weak<Component> alive(c);
    c->Start();
    if (alive && c->running_) AddToUpdates(c);
  }

  // The count is fixed up front, so components added during the pass first update next frame.
  // Removals only null their entry, which keeps the indices valid.
  for (size_t i = 0, n = updaters_.size(); i < n; ++i)
    if (Component* c = updaters_[i]) c->Update();
  Compact(updaters_, &Component::updateSlot_, updatersDirty_);
  // The size is read again each time, so a callback added by another one still runs this frame.
  for (size_t i = 0; i < update_.size(); ++i) update_[i]();

  tasks_.ResumeFrameWaiters();

  for (size_t i = 0, n = lateUpdaters_.size(); i < n; ++i)
    if (Component* c = lateUpdaters_[i]) c->LateUpdate();
  Compact(lateUpdaters_, &Component::lateUpdateSlot_, lateUpdatersDirty_);

  for (size_t i = 0; i < afterUpdate_.size(); ++i) afterUpdate_[i]();
  for (size_t i = 0; i < canvasRebuild_.size(); ++i) canvasRebuild_[i]();
  for (size_t i = 0; i < render_.size(); ++i) render_[i]();

  tasks_.ResumeEndOfFrame();
  // Destroys wait until after rendering and end-of-frame tasks, so queued objects last through the
  // frame; pending scene loads follow them.
  RunDeferredDestroys();
  scenes_.ApplyPendingLoads();
}

// Closes gaps in place, keeping order, and rewrites each survivor's slot: [A, null, B] becomes [A,
// B] and B's slot goes from 2 to 1. Runs only between passes, as it shifts indices.
void Engine::Compact(std::vector<Component*>& list, int Component::*slot, bool& dirty) {
  if (!dirty) return;
  dirty = false;
  size_t out = 0;
  for (Component* c : list) {
    if (!c) continue;
    c->*slot = static_cast<int>(out);
    list[out++] = c;
  }
  list.resize(out);
}

void Engine::AddToUpdates(Component* c) {
  // A non-negative slot means already listed, so adding twice does not make a component update
  // twice per frame.
  if (c->wantsUpdate_ && c->updateSlot_ < 0) {
    c->updateSlot_ = static_cast<int>(updaters_.size());
    updaters_.push_back(c);
  }
  if (c->wantsLateUpdate_ && c->lateUpdateSlot_ < 0) {
    c->lateUpdateSlot_ = static_cast<int>(lateUpdaters_.size());
    lateUpdaters_.push_back(c);
  }
}

void Engine::DropUpdate(Component* c) {
  if (c->updateSlot_ < 0) return;
  // Nulled rather than erased, because Step may be walking this list and other components' slots
  // must stay true.
  updaters_[static_cast<size_t>(c->updateSlot_)] = nullptr;
  c->updateSlot_ = -1;
  updatersDirty_ = true;
}

void Engine::DropLateUpdate(Component* c) {
  if (c->lateUpdateSlot_ < 0) return;
  lateUpdaters_[static_cast<size_t>(c->lateUpdateSlot_)] = nullptr;
  c->lateUpdateSlot_ = -1;
  lateUpdatersDirty_ = true;
}

void Engine::RemoveFromUpdates(Component* c) {
  DropUpdate(c);
  DropLateUpdate(c);
}

void Engine::ForgetComponent(Component* c) {
  RemoveFromUpdates(c);
  std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
}

void Engine::Register(std::unique_ptr<GameObject> object) {
  object->registrySlot_ = static_cast<int>(objects_.size());
  objects_.push_back(std::move(object));
}

// Hands ownership back to the caller, or null if the object is not registered. The last object
// fills the hole: removing slot 1 of four moves slot 3 into it, so registry order is not stable.
std::unique_ptr<GameObject> Engine::Unregister(GameObject* object) {
  auto slot = static_cast<size_t>(object->registrySlot_);
  if (object->registrySlot_ < 0 || slot >= objects_.size() || objects_[slot].get() != object) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(objects_[slot]);
  if (slot + 1 != objects_.size()) {
    objects_[slot] = std::move(objects_.back());
    objects_[slot]->registrySlot_ = static_cast<int>(slot);
  }
  objects_.pop_back();
  owned->registrySlot_ = -1;
  return owned;
}

void Engine::QueueDestroy(Object* object) { destroyQueue_.emplace_back(object); }

void Engine::RunDeferredDestroys() {
  // DestroyNow may queue more objects, so batches run until none are left. The queue's weak
  // handles skip objects already gone.
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& weak : queue)
      if (Object* object = weak.get()) object->DestroyNow();
  }
}

std::vector<GameObject*> Engine::AllObjects() const {
  std::vector<GameObject*> all;
  all.reserve(objects_.size());
  for (auto& go : objects_) all.push_back(go.get());
  return all;
}

template <class F>
static void ForEachRunning(Engine& engine, F&& f) {
  // Targets are collected before any call, so handlers may create or destroy objects. One
  // destroyed meanwhile is skipped; one merely disabled is still called.
  std::vector<Weak<Component>> targets;
  for (GameObject* go : engine.AllObjects())
    for (auto& c : go->components())
      if (c->isActiveAndEnabled()) targets.emplace_back(c.get());
  for (auto& t : targets)
    if (Component* c = t.get()) f(*c);
}

void Engine::SendApplicationPause(bool paused) { ForEachRunning(*this, [&](Component& c) { c.OnApplicationPause(paused); }); }
void Engine::SendApplicationFocus(bool focus) { ForEachRunning(*this, [&](Component& c) { c.OnApplicationFocus(focus); }); }
void Engine::SendApplicationQuit() { ForEachRunning(*this, [](Component& c) { c.OnApplicationQuit(); }); }

double Time::time() { return current ? current->time().time : 0; }
double Time::unscaledTime() { return current ? current->time().unscaledTime : 0; }
double Time::deltaTime() { return current ? current->time().deltaTime : 0; }
double Time::unscaledDeltaTime() { return current ? current->time().unscaledDeltaTime : 0; }
double Time::realtimeSinceStartup() { return current ? current->realtimeSinceStartup() : 0; }
// Without an engine the scale reads as 1, normal speed, while the other time values read as 0.
double Time::timeScale() { return current ? current->time().timeScale : 1; }
void Time::SetTimeScale(double scale) {
  // Negative scales become 0, so scaled time can pause but not run backwards.
  if (current) current->time().timeScale = std::max(0.0, scale);
  AnnounceStaticChange();
}
long Time::frameCount() { return current ? current->time().frameCount : 0; }

}  // namespace engine
