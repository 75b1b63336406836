// A behaviour attached to a GameObject, with the engine's lifecycle notifications:
//
//   Awake            once, when its object is first active in the hierarchy
//   OnEnable         when it becomes enabled and its object active (after Awake)
//   Start            once, before its first Update
//   Update           every frame while enabled and active
//   LateUpdate       every frame after all Updates and the next-frame tasks
//   OnDisable        when it stops being enabled or active (also before OnDestroy)
//   OnDestroy        once, when destroyed, if Awake ran
//   OnTransformParentChanged, OnRectTransformDimensionsChange, OnApplicationPause/Focus/Quit
//
// The base Update and LateUpdate take the component off the engine's per-frame lists the first time
// they run, so a class that does not override them costs nothing per frame. An override must not call
// the base version.
//
// Frame tasks started on a component stop when it is disabled or destroyed.
#pragma once

#include <vector>

#include "engine/FrameTask.h"
#include "engine/Object.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
  REDOUBT_CLASS(Component, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::gameObject, nullptr>("gameObject");
    d.template property<&Self::transform, nullptr>("transform");
    d.template property<&Self::enabled, &Self::SetEnabled>("enabled");
    d.template property<&Self::isActiveAndEnabled, nullptr>("isActiveAndEnabled");
  }

  Component() = default;
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return transform_; }  // its object's, fixed for the object's life
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  // Whether the engine delivers per-frame calls to this component now: enabled in an active object,
  // and started.
  bool updating() const { return running_ && started_; }

  // Frame tasks hosted by this component.
  TaskHandle StartTask(FrameTask task);
  void StopTask(const TaskHandle& handle);
  void StopAllTasks();

  // Lifecycle notifications (see above).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTransformParentChanged() {}
  virtual void OnRectTransformDimensionsChange() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationQuit() {}

 protected:
  void DestroyNow() override;

 private:
  friend class GameObject;
  friend class Engine;
  friend Component* detail::AddComponentTo(GameObject&, Component* (*)());

  // Driven by GameObject activation and the enabled flag.
  void Activate();
  void Deactivate();

  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;  // the object's transform, kept here so per-frame writes skip a hop
  std::vector<TaskHandle> tasks_;
  int updateSlot_ = -1;
  int lateUpdateSlot_ = -1;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool running_ = false;  // OnEnable delivered and OnDisable not yet
  bool wantsUpdate_ = true;
  bool wantsLateUpdate_ = true;
};

}  // namespace engine
