// Lays the active children out side by side on a circular arc: the middle child at the origin,
// the others turning away from it symmetrically (fans of cards or buttons). Runs when enabled and
// on ReLayout, never per frame.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace redoubt {

class TiledCircleLayOut : public engine::Component {
  REDOUBT_HOST_CLASS(TiledCircleLayOut, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::toCenter>("toCenter");
    d.template field<&Self::radius>("radius");
    d.template field<&Self::offset>("offset");
    d.template method<&Self::ReLayout>("ReLayout");
  }

  engine::Vector2 toCenter{0, 1};  // from the parent's origin to the circle's centre
  float radius = 200;
  float offset = 20;  // arc length between neighbours, at twice the radius

  void ReLayout();
  void OnEnable() override { ReLayout(); }

  // Turns `current` toward `target` by at most `maxRadians` (negative turns away), stopping on the
  // target's direction and never past the opposite one; the length is kept.
  static engine::Vector3 RotateTowards(engine::Vector3 current, engine::Vector3 target, float maxRadians);
};

}  // namespace redoubt
