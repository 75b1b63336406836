/*
 * Turns script calls and pointer presses or drags into one stored value and mirrors it in the
 * anchors of two optional rects. Set is the one place that writes the value: it clamps, stores,
 * updates the anchors and raises the event last, so a listener reads settled state. Pointer input
 * arrives there as a fraction of the rect, and a changed bound sends the current value through
 * again.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/input/RectTransformUtility.h"

namespace engine {

float Slider::Clamped(float v) const {
  // Ordering the bounds lets min_ lie above max_; NaN becomes the lower one.
  float lo = std::fmin(min_, max_), hi = std::fmax(min_, max_);
  if (std::isnan(v)) v = lo;
  v = std::fmin(std::fmax(v, lo), hi);
  return whole_ ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
  float next = Clamped(v);
  if (next == value_) {
    // The anchors can be stale though the value is not: widening 0..10 to 0..20 at value 5 moves
    // the fraction from 0.5 to 0.25.
    UpdateVisuals();
    return;
  }
  value_ = next;
  UpdateVisuals();
  if (notify) onValueChanged_->Invoke(value_);
}

void Slider::SetMinValue(float v) {
  min_ = v;
  Set(value_, true);
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
}
void Slider::SetWholeNumbers(bool v) {
  whole_ = v;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  if (min_ == max_) return 0;
  // Holds for an inverted range too: min 10, max 0, value 2 gives -8 / -10 = 0.8.
  return (value_ - min_) / (max_ - min_);
}

void Slider::SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * t); }

void Slider::SetDirectionNumber(int d) {
  direction_ = static_cast<Direction>(d < 0 || d > 3 ? 0 : d);
  UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* r) {
  fill_ = r;
  UpdateVisuals();
}
void Slider::SetHandleRect(RectTransform* r) {
  handle_ = r;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  bool reverse = direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom;
  int axis = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1;
  auto set = [&](Vector2& v, float x) { (axis == 0 ? v.x : v.y) = x; };
  if (RectTransform* fill = fill_.get()) {
    // Only the slider's axis is overwritten; the other keeps the anchors read here. At t = 0.3 a
    // reversed fill spans 0.7 to 1.
    Vector2 lo = fill->anchorMin(), hi = fill->anchorMax();
    set(lo, reverse ? 1 - t : 0);
    set(hi, reverse ? 1 : t);
    fill->SetAnchorMin(lo);
    fill->SetAnchorMax(hi);
  }
  if (RectTransform* handle = handle_.get()) {
    Vector2 lo = handle->anchorMin(), hi = handle->anchorMax();
    float at = reverse ? 1 - t : t;
    set(lo, at);
    set(hi, at);
    handle->SetAnchorMin(lo);
    handle->SetAnchorMax(hi);
  }
}

void Slider::FollowPointer(const PointerEventData& e) {
  RectTransform* rt = gameObject()->rectTransform();
  Vector2 local;
  if (!rt || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, e.position, e.pressEventCamera(), local)) return;
  Rect r = rt->rect();
  bool horizontal = direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft;
  float size = horizontal ? r.width : r.height;
  if (size <= 0) return;
  // With width 200, r.x = -100 and local.x = -40 this is 60 / 200 = 0.3, flipped below to 0.7 for
  // a reversed direction.
  float t = horizontal ? (local.x - r.x) / size : (local.y - r.y) / size;
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  if (direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom) t = 1 - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) FollowPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) FollowPointer(e);
}

}  // namespace engine
