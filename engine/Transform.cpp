/*
 * Derives world placement from local values along the parent chain and keeps the object tree
 * linked. A change stamps only its own transform from one shared clock and never visits
 * descendants; readers walk up to the root and compare stamps instead. Parent pointers and child
 * lists mirror each other, so tree edits must update both.
 */
#include "engine/Transform.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Weak.h"

namespace engine {

Matrix4x4 Transform::localToWorldMatrix() const {
  if (worldAt_ != 0) {
    // A matrix cached at clock 7 is stale once this transform or an ancestor carries stamp 8.
    // Reaching the root without finding a newer stamp proves it current.
    const Transform* t = this;
    while (t && t->changedAt_ <= worldAt_) t = t->parent_;
    if (!t) return world_;
  }
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
  worldAt_ = changeClock_;
  return world_;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  // Undoes the ancestors first, from the root down, then this transform's translation, rotation
  // and scale, the reverse of how they were applied.
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  Vector3 r = localRotation_.Inverse().Rotate(p - localPosition_);
  auto unscale = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
  return {unscale(r.x, localScale_.x), unscale(r.y, localScale_.y), unscale(r.z, localScale_.z)};
}

Matrix4x4 Transform::worldToLocalMatrix() const {
  Matrix4x4 out;
  if (localToWorldMatrix().InverseAffine(out)) return out;
  // A zero scale somewhere: build it from the point mapping, which sends that axis to 0.
  Vector3 o = InverseTransformPoint({});
  Vector3 x = InverseTransformPoint({1, 0, 0}) - o, y = InverseTransformPoint({0, 1, 0}) - o,
          z = InverseTransformPoint({0, 0, 1}) - o;
  // Each group of four is a column: the images of the three axes, then the origin.
  float v[16] = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, o.x, o.y, o.z, 1};
  std::copy(v, v + 16, out.m);
  return out;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
  SetLocalRotation(parent_ ? parent_->rotation().Inverse() * world : world);
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

bool Transform::hasChanged() const {
  if (forcedChanged_) return true;
  for (const Transform* t = this; t; t = t->parent_)
    if (t->changedAt_ > seenAt_) return true;
  return false;
}

uint64_t Transform::changeStamp() const {
  // Moving under a parent with older stamps cannot lower the result, because SetParent also stamps
  // this transform with the newest clock value.
  uint64_t stamp = changedAt_;
  for (const Transform* t = parent_; t; t = t->parent_) stamp = std::max(stamp, t->changedAt_);
  return stamp;
}

void Transform::SetHasChanged(bool changed) {
  forcedChanged_ = changed;
  // Taking the current clock covers the ancestors' changes as well, without visiting them.
  if (!changed) seenAt_ = changeClock_;
}

void Transform::SetPosition(Vector3 world) {
  if (!parent_) {
    SetLocalPosition(world);
    return;
  }
  // Inverse of the parent's transform for translation, rotation and (non-zero) scale.
  Vector3 rel = world - parent_->position();
  Quaternion inv = Quaternion::identity();
  Vector3 scale = Vector3::one();
  for (const Transform* t = parent_; t; t = t->parent_) {
    // Inverses multiply in reverse order: for grandparent G and parent P the world rotation is G *
    // P, so the loop builds inverse(P) * inverse(G).
    inv = inv * t->localRotation_.Inverse();
    scale = Vector3::Scale(scale, t->localScale_);
  }
  Vector3 local = inv.Rotate(rel);
  SetLocalPosition({scale.x ? local.x / scale.x : 0, scale.y ? local.y / scale.y : 0, scale.z ? local.z / scale.z : 0});
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

// Takes the first live child of each name in sibling order and never backtracks: if two children
// are called "a" and only the second has "b", "a/b" gives null. An empty path gives this
// transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* child : at->children_)
      if (!child->gameObject()->IsDestroyed() && child->gameObject()->name() == part) {
        next = child;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// Leaves the change clock alone, so a caller that reparents must call Changed itself.
void Transform::Unlink() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_ = nullptr;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& list = parent_->children_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& list = parent_->children_;
  // Removed first, so the index counts the remaining siblings: moving A to 2 in A, B, C leaves B,
  // C and then gives B, C, A. Larger indices clamp to the end.
  std::erase(list, this);
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  Changed();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A cycle would make every walk up to the root endless.
  if (parent && parent->IsChildOf(this)) {
    Log::Error("Cannot make an object a child of itself or of its descendants", gameObject()->name());
    return;
  }
  // Must be read before unlinking, while the old parent still counts. Rotation and scale stay
  // local even when the position is kept.
  Vector3 world = position();
  Unlink();
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  if (worldPositionStays) SetPosition(world);
  Changed();

  // The subtree belongs to its new root's scene.
  int scene = root()->gameObject()->scene_;
  std::vector<Transform*> subtree{this};
  // The list grows while it is walked, so an index is used; appending would invalidate iterators.
  for (size_t i = 0; i < subtree.size(); ++i) {
    subtree[i]->gameObject()->scene_ = scene;
    for (Transform* child : subtree[i]->children_) subtree.push_back(child);
  }
  // Callbacks run only after the tree and scenes are settled. Weak references are held because a
  // callback may destroy components still waiting in the list.
  std::vector<Weak<Component>> notify;
  for (Transform* t : subtree)
    for (auto& c : t->gameObject()->components()) notify.emplace_back(c.get());
  for (auto& c : notify)
    if (Component* comp = c.get()) comp->OnTransformParentChanged();
  if (!gameObject()->IsDestroyed()) gameObject()->RefreshActive();
}

}  // namespace engine
