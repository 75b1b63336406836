/*
 * Carries one swipe from press to release through isHand: OnPointerDown decides it, OnDrag moves
 * the view only while it is set, and OnPointerUp clears it and starts the closing or returning
 * slide. Without backRt neither dragging nor sliding happens.
 */
#include "ui/layout/GestureRecognizer.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/input/RectTransformUtility.h"

namespace redoubt {

void GestureRecognizer::Awake() {
  rt = gameObject()->rectTransform();
  // The starting height is kept because Place writes both coordinates and should move the view
  // only sideways.
  if (rt) tempVector.y = rt->anchoredPosition().y;
}

void GestureRecognizer::OnPointerDown(engine::PointerEventData& e) {
  // With DragStart 0.1 on a screen 1080 pixels wide, presses at x up to 108 count.
  isHand = e.position.x <= DragStart * static_cast<float>(engine::Screen::width());
}

void GestureRecognizer::Place(float x) {
  if (engine::RectTransform* view = rt.get()) view->SetAnchoredPosition({x, tempVector.y});
  // At width 750 the back view goes from -187.5 when x is 0 to 0 when x is 750.
  if (engine::RectTransform* back = backRt.get())
    back->SetAnchoredPosition({-resolutionWidth * 0.25f + x * 0.25f, tempVector.y});
}

void GestureRecognizer::OnDrag(engine::PointerEventData& e) {
  engine::RectTransform* view = rt.get();
  if (!isHand || !backRt || !view) return;
  // The screen delta in the parent's units (the canvas's scale and the parent's placement apply).
  float dx = e.delta.x;
  if (engine::Transform* parent = view->parent()) {
    engine::Vector2 now, before;
    auto* cam = e.pressEventCamera();
    // Subtracting two converted points cancels the parent's own position; if either conversion
    // fails, the raw delta stays in use.
    if (engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, e.position, cam, now) &&
        engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, e.position - e.delta, cam, before))
      dx = now.x - before.x;
  }
  Place(std::clamp(view->anchoredPosition().x + dx, 0.0f, resolutionWidth));
}

void GestureRecognizer::OnPointerUp(engine::PointerEventData& e) {
  engine::RectTransform* view = rt.get();
  if (!isHand || !backRt || !view) {
    isHand = false;
    return;
  }
  isHand = false;
  float x = view->localPosition().x;
  bool out = x > resolutionWidth / 2 || e.delta.x > 5;
  float to = out ? resolutionWidth : 0;
  // Time is proportional to the distance left, 0.4 seconds for the full width. Released at 300 of
  // 750 without a flick, the view returns in 0.16 seconds; at 450 it leaves in 0.16.
  float seconds = (out ? resolutionWidth - x : x) * 0.4f / resolutionWidth;
  // Stops an earlier slide so that two tweens don't write the same position.
  slide_.Stop();
  engine::Weak<GestureRecognizer> self(this);
  slide_ = engine::Tween::Float(
      *this, x, to, seconds,
      [self](float v) {
        if (!self || !self->rt) return;
        engine::Vector3 p = self->rt->localPosition();
        self->rt->SetLocalPosition({v, p.y, p.z});
        if (engine::RectTransform* back = self->backRt.get())
          back->SetAnchoredPosition({-self->resolutionWidth * 0.25f + v * 0.25f, self->tempVector.y});
      },
      [self, out] {
        // Runs only after an outward slide has finished, and only if the component still exists.
        if (out && self && self->viewDisappear_) self->viewDisappear_();
      });
}

}  // namespace redoubt
