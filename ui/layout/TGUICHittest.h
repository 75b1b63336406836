// An invisible graphic whose hit area is the quadrilateral a, b, c, d (local units): a point hits
// when the cross products of the four edges d→a, a→b, b→c, c→d with the point all share one strict
// sign, so a point on an edge misses. It is the graphic's own raycast filter, so pointer events
// follow the quadrilateral rather than the rect.
#pragma once

#include "engine/input/PointerEventData.h"
#include "ui/widgets/TGraphic.h"

namespace redoubt {

class TGUICHittest : public TEmptyGraphic, public engine::ICanvasRaycastFilter {
  REDOUBT_CLASS(TGUICHittest, TEmptyGraphic)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::a>("a");
    d.template field<&Self::b>("b");
    d.template field<&Self::c>("c");
    d.template field<&Self::d>("d");
    d.template field<&Self::isDrawGizmos>("isDrawGizmos");
    d.template method<&Self::Raycast>("Raycast");
  }
  engine::Vector2 a{-100, -100}, b{100, -100}, c{100, 100}, d{-100, 100};
  bool isDrawGizmos = false;

  bool Raycast(engine::Vector2 screenPoint, engine::Camera* camera);
  // A point in local units.
  bool Contains(engine::Vector2 p) const;
  bool IsRaycastLocationValid(engine::Vector2 screenPoint, engine::Camera* camera) override {
    return Raycast(screenPoint, camera);
  }
};

}  // namespace redoubt
