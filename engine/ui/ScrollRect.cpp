/*
 * Turns pointer drags and leftover speed into moves of the content's anchored position. Dragging,
 * gliding and SetNormalizedPosition all go through MoveTo, which holds disabled axes still,
 * applies the clamp and raises onValueChanged. Pointer, content bounds and clamp are worked out in
 * the viewport's space. OnDrag does nothing unless OnBeginDrag succeeded, and LateUpdate glides
 * only while no drag is on.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/input/RectTransformUtility.h"

namespace engine {

RectTransform* ScrollRect::View() const {
  return viewport ? viewport.get() : gameObject()->rectTransform();
}

bool ScrollRect::LocalPointer(const PointerEventData& e, Vector2& out) const {
  RectTransform* view = View();
  return view && RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e.position, e.pressEventCamera(), out);
}

Rect ScrollRect::ContentBounds() const {
  RectTransform* c = content.get();
  RectTransform* view = View();
  if (!c || !view) return {};
  // Corners through world space, so content under another parent than the viewport also works.
  Vector3 lo = view->InverseTransformPoint(c->TransformPoint(c->rect().min()));
  Vector3 hi = view->InverseTransformPoint(c->TransformPoint(c->rect().max()));
  return {std::fmin(lo.x, hi.x), std::fmin(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)};
}

Vector2 ScrollRect::Overshoot(Vector2 delta) const {
  if (movementType != Clamped) return {};
  Rect b = ContentBounds();
  b.x += delta.x;
  b.y += delta.y;
  Rect v = View()->rect();
  // Content that fits is pinned to the left or top edge; larger content is corrected only when a
  // gap opens at one end. With a view from 0 to 100 and content 300 long, a start at 20 gives -20,
  // and a start at -250 ends at 50 and gives +50.
  auto axis = [](float lo, float size, float vlo, float vsize, bool topAligned) {
    if (size <= vsize) return topAligned ? (vlo + vsize) - (lo + size) : vlo - lo;
    if (lo > vlo) return vlo - lo;
    if (lo + size < vlo + vsize) return (vlo + vsize) - (lo + size);
    return 0.0f;
  };
  return {axis(b.x, b.width, v.x, v.width, false), axis(b.y, b.height, v.y, v.height, true)};
}

void ScrollRect::MoveTo(Vector2 anchored) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 now = c->anchoredPosition();
  if (!horizontal) anchored.x = now.x;
  if (!vertical) anchored.y = now.y;
  Vector2 fix = Overshoot(anchored - now);
  anchored = anchored + Vector2{horizontal ? fix.x : 0, vertical ? fix.y : 0};
  // Compared after the clamp, so pushing against an edge raises no event.
  if (anchored == now) return;
  c->SetAnchoredPosition(anchored);
  onValueChanged_->Invoke(normalizedPosition());
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content || !LocalPointer(e, pointerStart_)) return;
  contentStart_ = content->anchoredPosition();
  lastPosition_ = contentStart_;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  Vector2 local;
  if (!dragging_ || !content || !LocalPointer(e, local)) return;
  // Measured from the start of the drag, not summed per event, so after overrunning an edge the
  // content stays put until the pointer comes back to where the edge was met.
  MoveTo(contentStart_ + (local - pointerStart_));
  double dt = Engine::Current().time().unscaledDeltaTime;
  Vector2 now = content->anchoredPosition();
  if (dt > 0) velocity = (now - lastPosition_) / static_cast<float>(dt);
  lastPosition_ = now;
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
  if (dragging_ || !inertia || !content || (velocity.x == 0 && velocity.y == 0)) return;
  float dt = static_cast<float>(Engine::Current().time().unscaledDeltaTime);
  if (dt <= 0) return;
  // Raising the rate to dt keeps the decay independent of frame rate: at 0.135, a speed of 1000
  // falls to 135 after one second, however many frames that took.
  velocity = velocity * std::pow(decelerationRate, dt);
  if (std::fabs(velocity.x) < 1) velocity.x = 0;
  if (std::fabs(velocity.y) < 1) velocity.y = 0;
  Vector2 before = content->anchoredPosition();
  MoveTo(before + velocity * dt);
  Vector2 after = content->anchoredPosition();
  // Stopped by an edge: the glide ends there.
  if (after.x == before.x) velocity.x = 0;
  if (after.y == before.y) velocity.y = 0;
}

Vector2 ScrollRect::normalizedPosition() const {
  Rect b = ContentBounds();
  Rect v = View() ? View()->rect() : Rect{};
  auto axis = [](float lo, float size, float vlo, float vsize) {
    float range = size - vsize;
    // With a view from 0 to 100 and content 300 long starting at -50, the range is 200 and the
    // result 50 / 200 = 0.25.
    return range > 0 ? std::fmin(std::fmax((vlo - lo) / range, 0.0f), 1.0f) : 0.0f;
  };
  return {axis(b.x, b.width, v.x, v.width), axis(b.y, b.height, v.y, v.height)};
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c || !View()) return;
  Rect b = ContentBounds();
  Rect v = View()->rect();
  Vector2 target{v.x - p.x * (b.width - v.width), v.y - p.y * (b.height - v.height)};
  // An axis whose content fits has no range to scroll, so it gets no shift.
  Vector2 shift{b.width > v.width ? target.x - b.x : 0, b.height > v.height ? target.y - b.y : 0};
  MoveTo(c->anchoredPosition() + shift);
}

}  // namespace engine
