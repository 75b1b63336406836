// The edge swipe that closes a full-screen view: a press within DragStart of the screen width from
// the left edge grabs the view; dragging moves it right (0 to resolutionWidth canvas units) with
// backRt, the view underneath, following at a quarter of the speed; a release past half way, or a
// flick (last delta above 5 pixels), slides it out and calls ViewDisappear, otherwise it slides back.
//
// The pointer's delta is converted into the view's parent space before it moves the view, so the
// view stays under the finger on any screen size and canvas scale.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/FrameTask.h"
#include "engine/RectTransform.h"
#include "engine/input/PointerEventData.h"

namespace redoubt {

class GestureRecognizer : public engine::Component,
                          public engine::IPointerDownHandler,
                          public engine::IPointerUpHandler,
                          public engine::IDragHandler {
  REDOUBT_CLASS(GestureRecognizer, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::DragStart>("DragStart");
    d.template property<nullptr, &Self::SetViewDisappear>("ViewDisappear");
    d.template field<&Self::backRt>("backRt");
    d.template field<&Self::isHand>("isHand");
    d.template field<&Self::rt>("rt");
    d.template field<&Self::tempVector>("tempVector");
    d.template field<&Self::resolutionWidth>("resolutionWidth");
    d.template method<&Self::OnPointerDown>("OnPointerDown");
    d.template method<&Self::OnPointerUp>("OnPointerUp");
    d.template method<&Self::OnDrag>("OnDrag");
  }
  float DragStart = 0.1f;
  engine::Weak<engine::RectTransform> backRt, rt;
  bool isHand = false;
  engine::Vector2 tempVector;
  float resolutionWidth = 750;

  void SetViewDisappear(std::function<void()> f) { viewDisappear_ = std::move(f); }
  void Awake() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;

 private:
  void Place(float x);
  std::function<void()> viewDisappear_;
  engine::TaskHandle slide_;
};

}  // namespace redoubt
