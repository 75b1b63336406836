/*
 * Places the object at the ribbon's curve point for the tween's value, and leaves it unmoved once
 * the ribbon is gone.
 */
#include "map/MapRoadBezierAnimation.h"

#include "engine/Transform.h"

namespace redoubt {

void MapRoadBezierAnimation::TweenPlayIntervarl(float value) {
  if (MapRoadBezier* road = bezier.get()) transform()->SetPosition(road->transform()->TransformPoint(road->Step(value)));
}

}  // namespace redoubt
