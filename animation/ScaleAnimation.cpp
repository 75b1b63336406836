#include "animation/ScaleAnimation.h"

#include "engine/Transform.h"

namespace redoubt {

void ScaleAnimation::TweenPlayIntervarl(float value) {
  tv3 = from * (1 - value) + to * value;
  transform()->SetLocalScale(tv3);
}

}  // namespace redoubt
