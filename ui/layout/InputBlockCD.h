// An idle timer: while working, time without a press of the primary mouse button adds up, and once
// it passes blockCD seconds blockDown runs and the count starts again.
#pragma once

#include <functional>

#include "engine/Component.h"

namespace redoubt {

class InputBlockCD : public engine::Component {
  REDOUBT_CLASS(InputBlockCD, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::blockCD>("blockCD");
    d.template property<nullptr, &Self::SetBlockDown>("blockDown");
    d.template field<&Self::blockTime>("blockTime");
    d.template field<&Self::working>("working");
    d.template method<&Self::startCD>("startCD");
    d.template method<&Self::stopCD>("stopCD");
  }
  float blockCD = 0;
  float blockTime = 0;
  bool working = false;
  void SetBlockDown(std::function<void()> f) { blockDown_ = std::move(f); }
  void startCD() {
    working = true;
    blockTime = 0;
  }
  void stopCD() { working = false; }
  void Update() override;

 private:
  std::function<void()> blockDown_;
};

// Watches the primary mouse button everywhere: onMouseDown every frame it is held; with
// isUnclickWait, unclickCallback once when no press came for more than unclickTime seconds.
class MouseEvent : public engine::Component {
  REDOUBT_CLASS(MouseEvent, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<nullptr, &Self::SetOnMouseDown>("onMouseDown");
    d.template property<nullptr, &Self::SetUnclickCallback>("unclickCallback");
    d.template field<&Self::unclickTime>("unclickTime");
    d.template field<&Self::isUnclickWait>("isUnclickWait");
    d.template field<&Self::startWaitTime>("startWaitTime");
  }
  int unclickTime = 10;
  bool isUnclickWait = false;
  double startWaitTime = 0;
  void SetOnMouseDown(std::function<void()> f) { onMouseDown_ = std::move(f); }
  void SetUnclickCallback(std::function<void()> f) { unclickCallback_ = std::move(f); }
  void OnEnable() override;
  void Update() override;

 private:
  std::function<void()> onMouseDown_, unclickCallback_;
};

}  // namespace redoubt
