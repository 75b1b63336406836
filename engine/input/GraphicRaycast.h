// Which UI graphics lie under a screen point, topmost first.
//
// Every enabled canvas that draws on its own (a root canvas, or a nested one overriding sorting)
// is walked in draw order; a graphic counts when it is a raycast target, active and enabled, not
// under a canvas group that stops blocking raycasts, its rect contains the point (through the
// canvas's camera for a camera or world canvas with one), and no raycast filter on it or on an
// ancestor refuses the point. Invisible graphics (alpha 0, no mesh) still count.
//
// Order: overlay canvases above camera and world canvases; then the higher sorting order; then the
// canvas enabled later; then the graphic drawn later.
//
// What the walk finds is kept while no rect, drawing structure or component changed, so a raycast
// over an unchanged screen is a pass over boxes in each canvas's plane (see the .cpp).
#pragma once

#include <vector>

#include "engine/input/PointerEventData.h"

namespace engine {

class Canvas;
class Transform;

class GraphicRaycast {
 public:
  // Fills `out` (cleared first) with the hits at `screen`; reuses its capacity.
  static void Raycast(Vector2 screen, std::vector<RaycastResult>& out);

 private:
  struct Cache;
};

}  // namespace engine
