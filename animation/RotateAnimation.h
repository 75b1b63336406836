// Turns its object's local Euler angles from `from` to `to` (unclamped: overshooting curves overshoot).
#pragma once

#include "animation/TTweenAnimation.h"

namespace redoubt {

class RotateAnimation : public TTweenAnimation {
  REDOUBT_CLASS(RotateAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::from>("from");
    d.template field<&Self::to>("to");
  }

  engine::Vector3 from{0, 0, 0};
  engine::Vector3 to{180, 180, 180};

  void TweenPlayIntervarl(float value) override;
};

}  // namespace redoubt
