#include "engine/RectTransform.h"

#include "engine/GameObject.h"
#include "engine/Weak.h"

namespace engine {

Rect RectTransform::ParentRect() const {
  if (auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect_;
  Vector2 size = rootSize_.value_or(Vector2{});
  return {-size.x / 2, -size.y / 2, size.x, size.y};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Rect parentRect = ParentRect();
  Vector2 delta = sizeDelta_;
  if (axis == 0) delta.x = size - parentRect.width * (anchorMax_.x - anchorMin_.x);
  else delta.y = size - parentRect.height * (anchorMax_.y - anchorMin_.y);
  SetSizeDelta(delta);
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
  Transform::SetLocalPosition({anchorRef.x + anchoredPosition_.x, anchorRef.y + anchoredPosition_.y, local.z});

  bool sizeChanged = next.width != rect_.width || next.height != rect_.height;
  bool changed = !(next == rect_);
  rect_ = next;
  if (!changed) return;
  if (sizeChanged && gameObject()) {
    std::vector<Weak<Component>> notify;
    for (auto& c : gameObject()->components()) notify.emplace_back(c.get());
    for (auto& c : notify)
      if (Component* comp = c.get(); comp && comp != this) comp->OnRectTransformDimensionsChange();
  }
  for (Transform* child : children()) child->OnParentRectChanged();
}

}  // namespace engine
