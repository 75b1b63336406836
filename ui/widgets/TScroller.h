// The one-axis scroll engine under the virtual list. It turns drags on its rect into `currentPos`
// (0 with the content's start at the view's start, down to −addMaskSize at its end, above 0 when
// pulled past the start), with a rubber band past either end, inertia after a release, timed
// scrolls, a pull-to-load indicator, and hand-over of cross-axis drags to the drag receiver above.
// It moves nothing itself: subclasses place their content in UpdateCurrentPos.
//
// All timing is on unscaled time, so lists scroll in a paused game; a frame of no time (a stalled
// clock) takes no speed sample and no inertia step. A rect of no size has no rubber band: dragging
// inside the range moves as usual, dragging further past an end does not move at all.
//
// TScrollEvent reports the pointer's last movement at the end of a drag.
#pragma once

#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/input/PointerEventData.h"
#include "ui/layout/EDDragHandler.h"

namespace redoubt {

class TScroller : public engine::Component,
                  public engine::IInitializePotentialDragHandler,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler {
  REDOUBT_CLASS(TScroller, engine::Component)
 public:
  using Data = std::shared_ptr<engine::PointerEventData>;
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::isLock>("isLock");
    d.template field<&Self::isVertical>("isVertical");
    d.template field<&Self::isClamp>("isClamp");
    d.template field<&Self::topLoading>("topLoading");
    d.template field<&Self::currentPos>("currentPos");
    d.template field<&Self::maskSize>("maskSize");
    d.template field<&Self::isBubbleDragEvent>("isBubbleDragEvent");
    d.template property<nullptr, &Self::SetDealDragTopHandler>("dealDragTopHandler");
    d.template property<nullptr, &Self::SetEndDragHandler>("endDragHandler");
    d.template property<&Self::receiver, nullptr>("receiver");
    d.template method<&Self::AcceptDrag>("AcceptDrag");
    d.template method<&Self::FinishDragTop>("FinishDragTop");
    d.template method<&Self::GetFlag>("GetFlag");
    d.template method<&Self::GetRectSize>("GetRectSize");
    d.template method<&Self::InverseGetRectSize>("InverseGetRectSize");
    d.template method<&Self::GetVectorSize>("GetVectorSize");
    d.template method<&Self::SetVectorSize>("SetVectorSize");
    d.template method<&Self::InverseSetVectorSize>("InverseSetVectorSize");
    d.template method<&Self::SetContentSize>("SetContentSize");
    d.template method<&Self::OnInitializePotentialDrag>("OnInitializePotentialDrag");
    d.template method<&Self::OnBeginDrag>("OnBeginDrag");
    d.template method<&Self::OnDrag>("OnDrag");
    d.template method<&Self::ScriptEndDrag>("OnEndDrag");
    d.template method<&Self::ScrollToPos>("ScrollToPos");
    d.template field<&Self::totalSize, engine::Authored>("totalSize");
    d.template field<&Self::dragSpeed, engine::Authored>("dragSpeed");
  }

  bool isLock = false;
  bool isVertical = true;
  bool isClamp = false;
  engine::Weak<engine::GameObject> topLoading;
  float currentPos = 0;
  float maskSize = 0;
  float totalSize = 100;
  float addMaskSize = 0;
  float tweenSize = 20;
  float dragSpeed = 1;
  bool isTopLoading = false;
  bool isStartDrag = false;  // stays set after the drag ends
  bool isBubbleDragEvent = false;
  engine::Vector2 startPos;
  bool isAcceptDrag = false;
  float prevMaskSize = -1;
  engine::Vector2 dragStartPos;
  bool isTween = false;
  double tweenStartTime = 0;
  float tweenTotalTime = 0;
  float toPos = 0;
  bool isAcc = false;
  float speed = 0;  // local units per second
  float dir = 1;

  void SetDealDragTopHandler(std::function<void()> f) { dealDragTopHandler_ = std::move(f); }
  void SetEndDragHandler(std::function<void()> f) { endDragHandler_ = std::move(f); }
  // The nearest drag receiver above this object, cached once found. A receiver on the scroller's
  // own object is skipped: it would hand the drag straight back to this scroller.
  EDDragReceiver* receiver();

  void AcceptDrag() { isAcceptDrag = true; }
  void FinishDragTop() { isTopLoading = false; }

  // Axis helpers, so that lists need not know their orientation.
  int GetFlag() const { return isVertical ? 1 : -1; }
  float GetRectSize(engine::Rect r) const;
  float InverseGetRectSize(engine::Rect r) const;
  float GetVectorSize(engine::Vector2 v) const { return isVertical ? v.y : v.x; }
  engine::Vector2 SetVectorSize(engine::Vector2 v, float h) const;
  engine::Vector2 InverseSetVectorSize(engine::Vector2 v, float h) const;

  virtual void SetContentSize(float size);
  // Ignored while loading; `pos` is clamped to the settled range; `time` ≤ 0 jumps at once.
  void ScrollToPos(float pos, float time);
  // The settled range's lower end: min(0, −addMaskSize).
  float lowest() const { return addMaskSize > 0 ? -addMaskSize : 0; }

  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override { EndDrag(&e); }
  // Scripts may end a drag without pointer data: it then settles but starts no inertia.
  void ScriptEndDrag(Data e) { EndDrag(e.get()); }

  void Update() override;
  void LateUpdate() override;
  void OnRectTransformDimensionsChange() override { isInit_ = false; }

 protected:
  // Called whenever currentPos changed; subclasses place their content here.
  virtual void UpdateCurrentPos() {}

 private:
  void EndDrag(engine::PointerEventData* e);
  void StartTween(float to, float time);
  // The pointer in the own rect's local space.
  bool LocalPoint(const engine::PointerEventData& e, engine::Vector2& out) const;
  // Whether a drag that is not this scroller's goes to the receiver instead.
  EDDragReceiver* HandOver();
  float AxisSize() const;

  bool isInit_ = false;
  engine::Weak<EDDragReceiver> receiver_;
  std::function<void()> dealDragTopHandler_, endDragHandler_;
};

class TScrollEvent : public engine::Component, public engine::IEndDragHandler {
  REDOUBT_CLASS(TScrollEvent, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<nullptr, &Self::SetOnEndDrag>("onEndDrag");
    d.template method<&Self::OnEndDrag>("OnEndDrag");
  }
  void SetOnEndDrag(std::function<void(engine::Vector2)> f) { onEndDrag_ = std::move(f); }
  void OnEndDrag(engine::PointerEventData& e) override {
    if (onEndDrag_) onEndDrag_(e.delta);
  }
  void OnDestroy() override { onEndDrag_ = nullptr; }

 private:
  std::function<void(engine::Vector2)> onEndDrag_;
};

}  // namespace redoubt
