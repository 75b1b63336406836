// Position, rotation and scale relative to a parent, and the object tree (sibling order).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Transform : public Component {
  REDOUBT_CLASS(Transform, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::localPosition, &Self::SetLocalPosition>("localPosition");
    d.template property<&Self::localRotation, &Self::SetLocalRotation>("localRotation");
    d.template property<&Self::localScale, &Self::SetLocalScale>("localScale");
    d.template property<&Self::position, &Self::SetPosition>("position");
    d.template property<&Self::parent, &Self::SetParentKeepLocal>("parent");
    d.template property<&Self::childCount, nullptr>("childCount");
    d.template property<&Self::root, nullptr>("root");
    d.template method<&Self::SetParent>("SetParent");
    d.template method<&Self::GetChild>("GetChild");
    d.template method<&Self::Find>("Find");
    d.template method<&Self::GetSiblingIndex>("GetSiblingIndex");
    d.template method<&Self::SetSiblingIndex>("SetSiblingIndex");
    d.template method<&Self::SetAsFirstSibling>("SetAsFirstSibling");
    d.template method<&Self::SetAsLastSibling>("SetAsLastSibling");
    d.template method<&Self::IsChildOf>("IsChildOf");
    d.template property<&Self::rotation, &Self::SetRotation>("rotation");
    d.template property<&Self::eulerAngles, &Self::SetEulerAngles>("eulerAngles");
    d.template property<&Self::localEulerAngles, &Self::SetLocalEulerAngles>("localEulerAngles");
    d.template property<&Self::lossyScale, nullptr>("lossyScale");
    d.template property<&Self::hasChanged, &Self::SetHasChanged>("hasChanged");
    d.template method<&Self::TransformPoint>("TransformPoint");
    d.template method<&Self::InverseTransformPoint>("InverseTransformPoint");
    d.template method<&Self::TransformDirection>("TransformDirection");
    d.template method<&Self::InverseTransformDirection>("InverseTransformDirection");
  }

  Vector3 localPosition() const { return localPosition_; }
  virtual void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    Changed();
  }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion r) {
    localRotation_ = r;
    Changed();
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    Changed();
  }

  Vector3 position() const { return localToWorldMatrix().MultiplyPoint({}); }
  void SetPosition(Vector3 world);
  Matrix4x4 localToWorldMatrix() const;
  Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
  // World to this transform's local space (a zero scale axis maps to 0).
  Vector3 InverseTransformPoint(Vector3 world) const;
  // Directions: rotation only, no scale.
  Vector3 TransformDirection(Vector3 local) const { return rotation().Rotate(local); }
  Vector3 InverseTransformDirection(Vector3 world) const { return rotation().Inverse().Rotate(world); }
  // The inverse of localToWorldMatrix (a zero scale axis maps to 0).
  Matrix4x4 worldToLocalMatrix() const;

  // World rotation: the local rotations of this transform and its ancestors.
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  // Degrees, each in [0, 360), as Quaternion::Euler takes them.
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees.x, degrees.y, degrees.z)); }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 d) { SetLocalRotation(Quaternion::Euler(d.x, d.y, d.z)); }
  // The product of the local scales up to the root (exact without rotations).
  Vector3 lossyScale() const;

  // Whether this transform or an ancestor moved, turned, scaled or was reparented since the flag
  // was last cleared. A new transform reads changed.
  bool hasChanged() const;
  void SetHasChanged(bool changed);
  // Grows whenever this transform or an ancestor moves, turns, scales or is reparented: a reader that
  // keeps the last value it saw knows whether its world placement may have changed.
  uint64_t changeStamp() const;

  Transform* parent() const { return parent_; }
  // With `worldPositionStays` the world position is kept (the local one is recomputed).
  void SetParent(Transform* parent, bool worldPositionStays);
  void SetParentKeepLocal(Transform* parent) { SetParent(parent, false); }
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Child path "a/b/c" below this transform.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  bool IsChildOf(const Transform* ancestor) const;

 protected:
  // Hook for RectTransform: the parent's rect may have changed.
  virtual void OnParentRectChanged() {}
  // Hook for RectTransform: placement, order or parent changed (the UI redraws). Called only on
  // transforms whose class sets notifiesLocalChanges_.
  virtual void OnLocalChanged() {}

 private:
  friend class GameObject;
  friend class RectTransform;
  void Unlink();
  std::vector<Transform*>& SiblingList() const;
  void Changed() {
    changedAt_ = ++changeClock_;
    if (notifiesLocalChanges_) OnLocalChanged();  // a plain transform (most of the scene) skips the call
  }
  static inline uint64_t changeClock_ = 1;

  // A placement change writes these together (one cache line for most objects).
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  bool notifiesLocalChanges_ = false;  // set by the subclasses that override OnLocalChanged
  bool forcedChanged_ = false;
  uint64_t changedAt_ = 1;  // the change clock at this transform's last change
  uint64_t seenAt_ = 0;     // the change clock when hasChanged was last cleared
  // localToWorldMatrix as of the change clock `worldAt_` (0: never computed): still right while
  // neither this transform nor an ancestor changed since, which costs one load per level to see.
  mutable uint64_t worldAt_ = 0;
  mutable Matrix4x4 world_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
