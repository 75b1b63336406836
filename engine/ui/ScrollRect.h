// A scroll view: dragging moves `content` inside `viewport` (this object's rect when unset) along
// the enabled axes; with Clamped movement the content never leaves the viewport (content smaller
// than the viewport sits at its top left); with inertia a released drag glides on, its speed
// falling by decelerationRate per second. Unscaled time, so lists scroll in a paused game.
#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class ScrollRectEvent : public UIEvent<Vector2> {
  REDOUBT_PLAIN_CLASS(ScrollRectEvent)
  REDOUBT_UI_EVENT_MEMBERS
};

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  REDOUBT_CLASS(ScrollRect, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::content>("content");
    d.template field<&Self::viewport>("viewport");
    d.template field<&Self::horizontal>("horizontal");
    d.template field<&Self::vertical>("vertical");
    d.template field<&Self::movementType>("movementType");
    d.template field<&Self::inertia>("inertia");
    d.template field<&Self::decelerationRate>("decelerationRate");
    d.template field<&Self::velocity>("velocity");
    d.template property<&Self::normalizedPosition, &Self::SetNormalizedPosition>("normalizedPosition");
    d.template property<&Self::onValueChanged, nullptr>("onValueChanged");
    d.template method<&Self::StopMovement>("StopMovement");
    d.template method<&Self::OnBeginDrag>("OnBeginDrag");
    d.template method<&Self::OnDrag>("OnDrag");
    d.template method<&Self::OnEndDrag>("OnEndDrag");
  }
  enum MovementType { Unrestricted = 0, Clamped = 2 };

  Weak<RectTransform> content, viewport;
  bool horizontal = true, vertical = true;
  int movementType = Clamped;
  bool inertia = true;
  float decelerationRate = 0.135f;
  Vector2 velocity;

  // 0..1 per axis over the scrollable range (0 left / bottom); 0 when nothing scrolls.
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 p);
  const std::shared_ptr<ScrollRectEvent>& onValueChanged() const { return onValueChanged_; }
  void StopMovement() { velocity = {}; }
  bool dragging() const { return dragging_; }

  void OnInitializePotentialDrag(PointerEventData&) override { velocity = {}; }
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void LateUpdate() override;

 private:
  RectTransform* View() const;
  bool LocalPointer(const PointerEventData& e, Vector2& out) const;
  // Content rect in the viewport's space.
  Rect ContentBounds() const;
  // How far the content must move to be back inside.
  Vector2 Overshoot(Vector2 position) const;
  void MoveTo(Vector2 anchored);

  bool dragging_ = false;
  Vector2 pointerStart_, contentStart_, lastPosition_;
  std::shared_ptr<ScrollRectEvent> onValueChanged_ = std::make_shared<ScrollRectEvent>();
};

}  // namespace engine
