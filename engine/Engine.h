// The engine instance: every live GameObject, the per-frame lists, frame tasks, time and scenes.
//
// One Engine exists at a time (Engine::Current()). Step() runs one frame in this order:
//   input → Start of new components, then Update → update hooks → next-frame tasks → LateUpdate → after-update hooks
//   → canvas rebuild hooks → render hooks (the cameras draw) → end-of-frame tasks → deferred destroys → a requested scene load.
// Destroying the Engine destroys every object that is left.
//
// Frame loop only; other threads reach it through the host's dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/FrameTask.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/StaticValue.h"
#include "engine/Weak.h"

namespace engine {

class Component;
class GameObject;
class Object;

struct TimeState {
  double time = 0;            // scaled seconds since start
  double unscaledTime = 0;
  double deltaTime = 0;       // scaled
  double unscaledDeltaTime = 0;
  double timeScale = 1;
  double realtimeSinceStartup = 0;
  double maximumDeltaTime = 1.0 / 3;  // long stalls do not become huge steps
  long frameCount = 0;
};

class Engine {
 public:
  explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<SystemClock>());
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  static Engine& Current();
  static Engine* TryCurrent();
  // Distinguishes engine instances over the life of the process.
  uint64_t serial() const { return serial_; }

  // Per-engine state: one T per engine (registries, pumps, caches), made on first use and destroyed
  // with the engine, after its objects, in the reverse order of making. State that must start over
  // with a new engine lives here rather than in a static. Frame loop only.
  template <class T>
  T& Slot() {
    const size_t index = SlotIndex<T>();
    if (index >= slots_.size()) slots_.resize(index + 1);
    if (!slots_[index]) {
      slots_[index] = std::make_unique<SlotOf<T>>();
      slotOrder_.push_back(index);
    }
    return static_cast<SlotOf<T>&>(*slots_[index]).value;
  }
  // The slot if it was made, else null.
  template <class T>
  T* FindSlot() const {
    const size_t index = SlotIndex<T>();
    return index < slots_.size() && slots_[index] ? &static_cast<SlotOf<T>&>(*slots_[index]).value : nullptr;
  }

  // One frame. The first Step also loads scene 0 if scenes are registered and none is loaded, then
  // runs the start-up hooks.
  void Step();

  Clock& clock() { return *clock_; }
  double realtimeSinceStartup() const { return clock_->Now() - startReal_; }
  TimeState& time() { return time_; }
  TaskScheduler& tasks() { return tasks_; }
  SceneManager& scenes() { return scenes_; }
  Input& input() { return input_; }

  // Callbacks run at fixed points of every frame, in the order added. Update hooks run in the update
  // phase, after the components' Updates: a per-engine system that steps many components in one
  // pass (rather than one virtual Update each) runs there.
  void AddUpdateHook(std::function<void()> hook) { update_.push_back(std::move(hook)); }
  void AddAfterUpdateHook(std::function<void()> hook) { afterUpdate_.push_back(std::move(hook)); }
  void AddCanvasRebuildHook(std::function<void()> hook) { canvasRebuild_.push_back(std::move(hook)); }
  // The renderer draws here, so end-of-frame tasks see the frame's pictures.
  void AddRenderHook(std::function<void()> hook) { render_.push_back(std::move(hook)); }
  // Runs once, after the first scene has loaded (before that frame's updates).
  static void AddStartupHook(void (*hook)());  // a hook added twice runs once

  // Application notifications to every active, enabled component.
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool hasFocus);
  void SendApplicationQuit();

  size_t objectCount() const { return objects_.size(); }
  std::vector<GameObject*> AllObjects() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Object;
  friend class SceneManager;

  void Register(std::unique_ptr<GameObject> object);
  std::unique_ptr<GameObject> Unregister(GameObject* object);
  void QueueDestroy(Object* object);
  void RunDeferredDestroys();
  void AddToUpdates(Component* c);
  void RemoveFromUpdates(Component* c);
  void DropUpdate(Component* c);
  void DropLateUpdate(Component* c);
  void QueueStart(Component* c) { pendingStart_.push_back(c); }
  void ForgetComponent(Component* c);
  void AdvanceTime();
  static void Compact(std::vector<Component*>& list, int Component::*slot, bool& dirty);

  struct SlotBase {
    virtual ~SlotBase() = default;
  };
  template <class T>
  struct SlotOf : SlotBase {
    T value;
  };
  static size_t NextSlotIndex();
  template <class T>
  static size_t SlotIndex() {
    static const size_t index = NextSlotIndex();
    return index;
  }

  std::unique_ptr<Clock> clock_;
  uint64_t serial_;
  TimeState time_;
  double startReal_ = 0;
  double lastReal_ = 0;
  TaskScheduler tasks_;
  SceneManager scenes_;
  Input input_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  bool updatersDirty_ = false;
  bool lateUpdatersDirty_ = false;
  std::vector<Weak<Object>> destroyQueue_;
  std::vector<std::function<void()>> update_;
  std::vector<std::function<void()>> afterUpdate_;
  std::vector<std::function<void()>> canvasRebuild_;
  std::vector<std::function<void()>> render_;
  bool started_ = false;
  bool tearingDown_ = false;
  std::vector<std::unique_ptr<SlotBase>> slots_;
  std::vector<size_t> slotOrder_;
};

// The current engine's slot of T (see Engine::Slot).
template <class T>
T& PerEngine() {
  return Engine::Current().Slot<T>();
}

// The running engine's one shared T (the installed manifest, a table read at boot): null until it is
// set and in every new engine; reading it makes no slot. Set needs a running engine.
template <class T>
class PerEngineInstance {
 public:
  static const std::shared_ptr<T>& Get() {
    static const std::shared_ptr<T> none;
    const Engine* e = Engine::TryCurrent();
    const Holder* h = e ? e->FindSlot<Holder>() : nullptr;
    return h ? h->value : none;
  }
  static void Set(std::shared_ptr<T> value) {
    PerEngine<Holder>().value = std::move(value);
    AnnounceStaticChange();  // scripts may keep the instance as a field
  }

 private:
  struct Holder {
    std::shared_ptr<T> value;
  };
};

// Time as scripts and components read it (the current engine's clock).
struct Time {
  REDOUBT_PLAIN_CLASS(Time)
 public:
  template <class D>
  static void Declare(D& d) {
    // The frame's values change only when a frame begins (or the scale is set), which announces
    // them, so scripts keep them as fields; the real time goes on between frames and is asked.
    d.template property<&Self::time, nullptr, Announced>("time");
    d.template property<&Self::unscaledTime, nullptr, Announced>("unscaledTime");
    d.template property<&Self::deltaTime, nullptr, Announced>("deltaTime");
    d.template property<&Self::unscaledDeltaTime, nullptr, Announced>("unscaledDeltaTime");
    d.template property<&Self::realtimeSinceStartup, nullptr>("realtimeSinceStartup");
    d.template property<&Self::timeScale, &Self::SetTimeScale, Announced>("timeScale");
    d.template property<&Self::frameCount, nullptr, Announced>("frameCount");
  }

  static double time();
  static double unscaledTime();
  static double deltaTime();
  static double unscaledDeltaTime();
  static double realtimeSinceStartup();
  static double timeScale();
  static void SetTimeScale(double scale);
  static long frameCount();
};

}  // namespace engine
