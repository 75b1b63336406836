// Drag callbacks for scripts: down, begin drag, drag, end drag, and a click only when no drag
// happened since the press. useDragThreshold decides, at each press, whether the drag starts at
// once or past the event system's threshold.
#pragma once

#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/input/PointerEventData.h"

namespace redoubt {

// Forwards pointer and drag events to callbacks set from scripts, each of which may be left empty.
// A press sets isHand and clears isDrag, a delivered drag sets isDrag, and a release clears
// isHand; these two flags decide whether later drags and the click are passed on.
class DragHandler : public engine::Component,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerClickHandler,
                    public engine::IInitializePotentialDragHandler,
                    public engine::IBeginDragHandler,
                    public engine::IDragHandler,
                    public engine::IEndDragHandler {
  REDOUBT_CLASS(DragHandler, engine::Component)
 public:
  using DataCallback = std::function<void(std::shared_ptr<engine::PointerEventData>)>;
  template <class D>
  static void Declare(D& d) {
    // The null getter makes the callback properties write-only: scripts can assign them but not
    // read them back.
    d.template property<nullptr, &Self::SetOnPointerDown>("onPointerDown");
    d.template property<nullptr, &Self::SetOnDrag>("onDrag");
    d.template property<nullptr, &Self::SetOnEndDrag>("onEndDrag");
    d.template property<nullptr, &Self::SetOnBeginDrag>("onBeginDrag");
    d.template property<nullptr, &Self::SetOnClick>("onClick");
    d.template field<&Self::useDragThreshold>("useDragThreshold");
    d.template field<&Self::isHand>("isHand");
    d.template field<&Self::isDrag>("isDrag");
    d.template method<&Self::OnPointerDown>("OnPointerDown");
    d.template method<&Self::OnPointerUp>("OnPointerUp");
    d.template method<&Self::OnPointerClick>("OnPointerClick");
    d.template method<&Self::OnInitializePotentialDrag>("OnInitializePotentialDrag");
    d.template method<&Self::OnBeginDrag>("OnBeginDrag");
    d.template method<&Self::OnDrag>("OnDrag");
    d.template method<&Self::OnEndDrag>("OnEndDrag");
  }
  bool useDragThreshold = true;
  // isHand holds from press to release. isDrag outlives the release and is reset only by the next
  // press.
  bool isHand = false, isDrag = false;

  void SetOnPointerDown(DataCallback f) { onPointerDown_ = std::move(f); }
  void SetOnDrag(DataCallback f) { onDrag_ = std::move(f); }
  void SetOnEndDrag(DataCallback f) { onEndDrag_ = std::move(f); }
  void SetOnBeginDrag(DataCallback f) { onBeginDrag_ = std::move(f); }
  void SetOnClick(std::function<void()> f) { onClick_ = std::move(f); }

  void OnPointerDown(engine::PointerEventData& e) override {
    isHand = true;
    isDrag = false;
    // Callbacks take a shared pointer while the handler gets a reference, so SharedEventData
    // bridges the two.
    if (onPointerDown_) onPointerDown_(engine::SharedEventData(e));
  }
  // isDrag is left alone here so that a click delivered after the release can still see that a
  // drag took place.
  void OnPointerUp(engine::PointerEventData&) override { isHand = false; }
  void OnPointerClick(engine::PointerEventData&) override {
    if (!isDrag && onClick_) onClick_();
  }
  // The flag is copied into the event, so changing the field in the middle of a drag has no effect
  // until the next press.
  void OnInitializePotentialDrag(engine::PointerEventData& e) override { e.useDragThreshold = useDragThreshold; }
  void OnBeginDrag(engine::PointerEventData& e) override {
    if (onBeginDrag_) onBeginDrag_(engine::SharedEventData(e));
  }
  void OnDrag(engine::PointerEventData& e) override {
    // Drags count only while the pointer is held. Without an onDrag callback isDrag stays false,
    // and the click still goes through.
    if (isHand && onDrag_) {
      // Set before the call, so a callback that reads isDrag already finds it true.
      isDrag = true;
      onDrag_(engine::SharedEventData(e));
    }
  }
  void OnEndDrag(engine::PointerEventData& e) override {
    // Does not look at isHand: a release that has already cleared it must not swallow the end of
    // the drag.
    if (onEndDrag_) onEndDrag_(engine::SharedEventData(e));
  }

 private:
  DataCallback onPointerDown_, onDrag_, onEndDrag_, onBeginDrag_;
  std::function<void()> onClick_;
};

}  // namespace redoubt
