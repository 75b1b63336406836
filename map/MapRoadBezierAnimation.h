// A tween that moves its object along the centre line of a road ribbon: the blend value is the
// curve parameter of `bezier`, taken to world space through the road element's transform.
#pragma once

#include "animation/TTweenAnimation.h"
#include "engine/Weak.h"
#include "map/MapRoadBezier.h"

namespace redoubt {

class MapRoadBezierAnimation : public TTweenAnimation {
  REDOUBT_CLASS(MapRoadBezierAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::bezier>("bezier");
  }

  engine::Weak<MapRoadBezier> bezier;

  void TweenPlayIntervarl(float value) override;
};

}  // namespace redoubt
