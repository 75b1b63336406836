// A plain number that scripts read: `cur` runs from `from` to `to`, the blend clamped to 0..1.
#pragma once

#include "animation/TTweenAnimation.h"

namespace redoubt {

class ValueAnimation : public TTweenAnimation {
  REDOUBT_CLASS(ValueAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::from>("from");
    d.template field<&Self::to>("to");
    d.template field<&Self::cur>("cur");
  }

  float from = 0, to = 0, cur = 0;

  void TweenPlayIntervarl(float value) override;
};

}  // namespace redoubt
