/*
 * Works out the rectangle a mask clips to and whether a pointer lies inside it. The rect starts in
 * the object's own space with the padding taken off; hit tests use it there, while canvasRect
 * takes the bounds of its transformed corners. Padding changes, enabling, disabling and
 * reparenting only mark the current UI structure.
 */
#include "engine/ui/RectMask2D.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/input/RectTransformUtility.h"
#include "engine/ui/UIFrame.h"

namespace engine {

Rect IntersectRects(Rect a, Rect b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Rects that miss each other give a negative extent, raised to zero: x spans 0 to 10 and 20 to
  // 30 give x 20, width 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect WorldBounds(const Matrix4x4& localToWorld, Rect local) {
  // All four corners count, because under rotation any of them can be the extreme one.
  const Vector2 corners[4] = {local.min(), {local.x + local.width, local.y}, local.max(), {local.x, local.y + local.height}};
  Vector3 first = localToWorld.MultiplyPoint(corners[0]);
  float x0 = first.x, x1 = first.x, y0 = first.y, y1 = first.y;
  for (int i = 1; i < 4; ++i) {
    Vector3 p = localToWorld.MultiplyPoint(corners[i]);
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void RectMask2D::SetPadding(Vector4 p) {
  if (p == padding_) return;
  padding_ = p;
  // A disabled mask just stores the value, as OnEnable marks the structure anyway.
  if (isActiveAndEnabled()) UIFrame::MarkCurrentStructure();
}

RectTransform* RectMask2D::rectTransform() const { return gameObject() ? gameObject()->rectTransform() : nullptr; }

Rect RectMask2D::localClipRect() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  Rect r = rt->rect();
  return {r.x + padding_.x, r.y + padding_.y, std::max(0.0f, r.width - padding_.x - padding_.z),
          std::max(0.0f, r.height - padding_.y - padding_.w)};
}

Rect RectMask2D::canvasRect() const { return WorldBounds(transform()->localToWorldMatrix(), localClipRect()); }

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera) {
  if (!isActiveAndEnabled()) return true;
  Vector2 local;
  // Tested in local space, so a rotated mask is hit by its true shape and not by its wider bounds.
  return RectTransformUtility::ScreenPointToLocalPointInRectangle(*transform(), screenPoint, eventCamera, local) &&
         localClipRect().Contains(local);
}

void RectMask2D::OnEnable() { UIFrame::MarkCurrentStructure(); }
void RectMask2D::OnDisable() { UIFrame::MarkCurrentStructure(); }
void RectMask2D::OnTransformParentChanged() { UIFrame::MarkCurrentStructure(); }

}  // namespace engine
