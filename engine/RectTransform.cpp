/*
 * Turns anchors, pivot, anchored position and size delta into a rect and a local position. Setters
 * change those inputs and then call Relayout, which derives both results, tells the object's
 * components about a new size and passes a changed rect down to the children. Layout therefore
 * runs from parent to child, each level reading the rect_ its parent has already stored.
 */
#include "engine/RectTransform.h"

#include "engine/GameObject.h"
#include "engine/Weak.h"

namespace engine {

Rect RectTransform::ParentRect() const {
  // A parent that is a plain Transform has no rect, so such a child uses the root size too,
  // centred on the origin: 800×600 gives (-400, -300, 800, 600).
  if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect_;
  Vector2 size = rootSize_.value_or(Vector2{});
  return {-size.x / 2, -size.y / 2, size.x, size.y};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Rect parentRect = ParentRect();
  Vector2 delta = sizeDelta_;
  // Solves the size formula for the delta: in a parent 400 wide with anchors at 0.25 and 0.75, a
  // size of 300 needs a delta of 100.
  if (axis == 0) delta.x = size - parentRect.width * (anchorMax_.x - anchorMin_.x);
  else delta.y = size - parentRect.height * (anchorMax_.y - anchorMin_.y);
  SetSizeDelta(delta);
}

void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 offset = v - offsetMin();
  sizeDelta_ = sizeDelta_ - offset;
  // Keeps the upper-right corner still. With pivot 0.5 and the corner moved by 10, the size
  // shrinks by 10 and the position moves by 5, so offsetMax is unchanged.
  anchoredPosition_ = anchoredPosition_ + Vector2::Scale(offset, Vector2{1, 1} - pivot_);
  Relayout();
}

void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  sizeDelta_ = sizeDelta_ + offset;
  anchoredPosition_ = anchoredPosition_ + Vector2::Scale(offset, pivot_);
  Relayout();
}

void RectTransform::SetInsetAndSizeFromParentEdge(int edge, float inset, float size) {
  int axis = edge == 2 || edge == 3 ? 1 : 0;
  bool fromEnd = edge == 1 || edge == 2;  // right and top measure from the parent's far side
  float anchor = fromEnd ? 1.0f : 0.0f;
  float* aMin = axis == 0 ? &anchorMin_.x : &anchorMin_.y;
  float* aMax = axis == 0 ? &anchorMax_.x : &anchorMax_.y;
  *aMin = *aMax = anchor;
  float pivot = axis == 0 ? pivot_.x : pivot_.y;
  // The position is that of the pivot, not of the edge: right edge, inset 10, size 100 and pivot
  // 0.5 give -60.
  float position = fromEnd ? -inset - size * (1 - pivot) : inset + size * pivot;
  (axis == 0 ? sizeDelta_.x : sizeDelta_.y) = size;
  (axis == 0 ? anchoredPosition_.x : anchoredPosition_.y) = position;
  Relayout();
}

std::vector<Vector3> RectTransform::GetWorldCorners() const {
  Matrix4x4 m = localToWorldMatrix();
  Vector2 lo = rect_.min(), hi = rect_.max();
  return {m.MultiplyPoint({lo.x, lo.y, 0}), m.MultiplyPoint({lo.x, hi.y, 0}), m.MultiplyPoint({hi.x, hi.y, 0}),
          m.MultiplyPoint({hi.x, lo.y, 0})};
}

void RectTransform::SetLocalPosition(Vector3 p) {
  // Moving the transform moves the anchored position by the same amount.
  Vector3 old = localPosition();
  Transform::SetLocalPosition(p);
  anchoredPosition_ = anchoredPosition_ + Vector2{p.x - old.x, p.y - old.y};
}

void RectTransform::Relayout() {
  Rect parentRect = ParentRect();
  Vector2 parentSize = parentRect.size();
  Vector2 span = anchorMax_ - anchorMin_;
  Vector2 size = Vector2::Scale(parentSize, span) + sizeDelta_;
  Rect next{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  Vector2 anchorRef = parentRect.min() + Vector2::Scale(parentSize, anchorMin_ + Vector2::Scale(span, pivot_));
  Vector3 local = localPosition();
  // The base setter is called by name because the override would add this move to
  // anchoredPosition_ a second time.
  Transform::SetLocalPosition({anchorRef.x + anchoredPosition_.x, anchorRef.y + anchoredPosition_.y, local.z});

  bool sizeChanged = next.width != rect_.width || next.height != rect_.height;
  bool changed = !(next == rect_);
  // Stored before any callback, since components and children read rect_ while they react.
  rect_ = next;
  if (!changed) return;
  if (sizeChanged && gameObject()) {
    // A callback may add or remove components, so the loop walks its own list of weak handles and
    // skips those that have become null.
    std::vector<Weak<Component>> notify;
    for (auto& c : gameObject()->components()) notify.emplace_back(c.get());
    for (auto& c : notify)
      if (Component* comp = c.get(); comp && comp != this) comp->OnRectTransformDimensionsChange();
  }
  for (Transform* child : children()) child->OnParentRectChanged();
}

}  // namespace engine
