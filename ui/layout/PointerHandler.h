// Press-and-hold on a button: while the pointer holds `longClickButton` down, m_OnLongClick is raised
// with a growing count every intervalTime seconds; a release before the first repeat raises it once
// with 0 (a short press); a release or an exit after repeats raises m_OnLongClickCancel. Scripts may
// also watch down, up, enter, exit and click through callbacks.
//
// With useGlobalMouseUp the release is the primary mouse button going up anywhere, checked every
// frame before the repeat check; the component's own pointer-up and exit events then only clear
// isMouseStay.
#pragma once

#include <functional>
#include <memory>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace redoubt {

class OnLongClickEvent : public engine::UIEvent<int> {
  REDOUBT_PLAIN_CLASS(OnLongClickEvent)
  REDOUBT_UI_EVENT_MEMBERS
};

class PointerHandler : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IPointerEnterHandler,
                       public engine::IPointerExitHandler,
                       public engine::IPointerClickHandler {
  REDOUBT_CLASS(PointerHandler, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::onLongClick, nullptr>("m_OnLongClick");
    d.template property<&Self::onLongClickCancel, nullptr>("m_OnLongClickCancel");
    d.template field<&Self::isClickDown>("isClickDown");
    d.template field<&Self::startTime>("startTime");
    d.template field<&Self::onClickCount>("onClickCount");
    d.template field<&Self::longClickButton>("longClickButton");
    d.template field<&Self::intervalTime>("intervalTime");
    d.template field<&Self::camera>("camera");
    d.template field<&Self::isMouseStay>("isMouseStay");
    d.template field<&Self::useGlobalMouseUp>("useGlobalMouseUp");
    d.template property<nullptr, &Self::SetOnPointerClick>("onPointerClick");
    d.template property<nullptr, &Self::SetOnPointerDown>("onPointerDown");
    d.template property<nullptr, &Self::SetOnPointerUp>("onPointerUp");
    d.template property<nullptr, &Self::SetOnPointerEnter>("onPointerEnter");
    d.template property<nullptr, &Self::SetOnPointerExit>("onPointerExit");
    d.template method<&Self::OnPointerDown>("OnPointerDown");
    d.template method<&Self::OnPointerUp>("OnPointerUp");
    d.template method<&Self::OnPointerEnter>("OnPointerEnter");
    d.template method<&Self::OnPointerExit>("OnPointerExit");
    d.template method<&Self::OnPointerClick>("OnPointerClick");
    d.template method<&Self::CancelLongClick>("CancelLongClick");
  }

  const std::shared_ptr<OnLongClickEvent>& onLongClick() const { return onLongClick_; }
  const std::shared_ptr<engine::ButtonClickedEvent>& onLongClickCancel() const { return onLongClickCancel_; }
  bool isClickDown = false;
  double startTime = 0;
  int onClickCount = 0;
  engine::Weak<engine::Button> longClickButton;
  float intervalTime = 0.2f;
  engine::Weak<engine::Camera> camera;
  bool isMouseStay = false;
  bool useGlobalMouseUp = false;

  void SetOnPointerClick(std::function<void()> f) { onPointerClick_ = std::move(f); }
  void SetOnPointerDown(std::function<void(engine::Vector3)> f) { onPointerDown_ = std::move(f); }
  void SetOnPointerUp(std::function<void(engine::GameObject*)> f) { onPointerUp_ = std::move(f); }
  void SetOnPointerEnter(std::function<void(engine::GameObject*)> f) { onPointerEnter_ = std::move(f); }
  void SetOnPointerExit(std::function<void(engine::GameObject*)> f) { onPointerExit_ = std::move(f); }

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerEnter(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  void OnPointerClick(engine::PointerEventData& e) override;
  void CancelLongClick() { isClickDown = false; }
  void Update() override;
  void OnDisable() override;

 private:
  bool ButtonLive() const;
  // The release of a press: 0 for a short one, then the cancel.
  void Release();
  void Reset();

  std::shared_ptr<OnLongClickEvent> onLongClick_ = std::make_shared<OnLongClickEvent>();
  std::shared_ptr<engine::ButtonClickedEvent> onLongClickCancel_ = std::make_shared<engine::ButtonClickedEvent>();
  std::function<void()> onPointerClick_;
  std::function<void(engine::Vector3)> onPointerDown_;
  std::function<void(engine::GameObject*)> onPointerUp_, onPointerEnter_, onPointerExit_;
};

}  // namespace redoubt
