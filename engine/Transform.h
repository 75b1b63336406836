// Position, rotation and scale relative to a parent, and the object tree (sibling order).
#pragma once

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
  }

  Vector3 localPosition() const { return localPosition_; }
  virtual void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    OnLocalChanged();
  }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion r) {
    localRotation_ = r;
    OnLocalChanged();
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) {
    localScale_ = s;
    OnLocalChanged();
  }

  Vector3 position() const { return localToWorldMatrix().MultiplyPoint({}); }
  void SetPosition(Vector3 world);
  Matrix4x4 localToWorldMatrix() const;
  Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
  // World to this transform's local space (a zero scale axis maps to 0).
  Vector3 InverseTransformPoint(Vector3 world) const;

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
  // Hook for RectTransform: placement, order or parent changed (the UI redraws).
  virtual void OnLocalChanged() {}

 private:
  friend class GameObject;
  friend class RectTransform;
  void Unlink();
  std::vector<Transform*>& SiblingList() const;

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace engine
