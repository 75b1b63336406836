// Scales its object's transform from `from` to `to` along the tween.
#pragma once

#include "animation/TTweenAnimation.h"

namespace redoubt {

class ScaleAnimation : public TTweenAnimation {
  REDOUBT_CLASS(ScaleAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::from>("from");
    d.template field<&Self::to>("to");
  }

  engine::Vector3 from{0.5f, 0.5f, 0.5f};
  engine::Vector3 to{1, 1, 1};

  void TweenPlayIntervarl(float value) final;
  bool ScalesTransform(TweenScaleTarget& target) const final;
};

}  // namespace redoubt
