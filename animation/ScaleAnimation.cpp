/*
 * Applies the blend value as a local scale, and gives the runner the same transform and endpoints.
 */
#include "animation/ScaleAnimation.h"

#include "engine/Transform.h"

namespace redoubt {

void ScaleAnimation::TweenPlayIntervarl(float value) {
  transform()->SetLocalScale(TweenScaleAt(from, to, value));
}

bool ScaleAnimation::ScalesTransform(TweenScaleTarget& target) const {
  target = {transform(), from, to};
  return true;
}

}  // namespace redoubt
