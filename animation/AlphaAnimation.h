// Fades a canvas group from `from` to `to` along the tween (unclamped). The group is looked up once,
// on the object or below it; an object without one gets one on the object, so the fade always shows.
#pragma once

#include "animation/TTweenAnimation.h"
#include "engine/Weak.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace redoubt {

class AlphaAnimation : public TTweenAnimation {
  REDOUBT_CLASS(AlphaAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<static_cast<void (Self::*)(float)>(&Self::Play)>("Play");
    d.template field<&Self::from>("from");
    d.template field<&Self::to>("to");
  }

  float from = 1;
  float to = 0;

  using TTweenAnimation::Play;
  void Play(float frame) override { TTweenAnimation::Play(frame); }
  void TweenPlayIntervarl(float value) override;
  engine::CanvasGroup* canvasGroup();

 private:
  engine::Weak<engine::CanvasGroup> group_;
};

// Tints every graphic of its object and active descendants from `from` to `to` (clamped). The
// graphics are collected on first use and again after ClearCache.
class ColorAnimation : public TTweenAnimation {
  REDOUBT_CLASS(ColorAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::from>("from");
    d.template field<&Self::to>("to");
    d.template field<&Self::sprite>("sprite");
    d.template method<&Self::ClearCache>("ClearCache");
  }

  engine::Color from{1, 1, 1, 1}, to{1, 1, 1, 1};
  std::vector<engine::Weak<engine::Graphic>> sprite;

  void ClearCache() {
    sprite.clear();
    collected_ = false;
  }
  void TweenPlayIntervarl(float value) override;

 private:
  bool collected_ = false;
};

// Gives its object a pop-in whenever it is shown: 0.3 s from half size and transparent to full.
class PopupAnim : public engine::Component {
  REDOUBT_CLASS(PopupAnim, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  void Start() override;
};

}  // namespace redoubt
