/*
 * Tests a screen point against the quadrilateral after converting it to the graphic's local space.
 */
#include "ui/layout/TGUICHittest.h"

#include "engine/input/RectTransformUtility.h"

namespace redoubt {

bool TGUICHittest::Contains(engine::Vector2 p) const {
  const engine::Vector2 from[4] = {d, a, b, c}, to[4] = {a, b, c, d};
  int positive = 0, negative = 0;
  for (int i = 0; i < 4; ++i) {
    engine::Vector2 edge = to[i] - from[i], rel = p - from[i];
    float cross = edge.x * rel.y - edge.y * rel.x;
    if (cross > 0) ++positive;
    else if (cross < 0) ++negative;
  }
  // Either winding of the corners is accepted. With the default corners, (0, 0) gives 20000 for
  // each edge, so positive is 4.
  return positive == 4 || negative == 4;
}

bool TGUICHittest::Raycast(engine::Vector2 screenPoint, engine::Camera* camera) {
  engine::Vector2 local;
  return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*transform(), screenPoint, camera, local) &&
         Contains(local);
}

}  // namespace redoubt
