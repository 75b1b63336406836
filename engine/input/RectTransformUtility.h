// Screen points against UI rectangles. A null camera means a screen-overlay canvas, whose world is
// the screen in pixels; otherwise the point is the camera's ray through the screen point, met with
// the rect's plane.
#pragma once

#include <optional>

#include "engine/Camera.h"
#include "engine/ClassDecl.h"
#include "engine/Math.h"
#include "engine/RectTransform.h"

namespace engine {

class RectTransformUtility {
  REDOUBT_PLAIN_CLASS(RectTransformUtility)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::ScreenPointToLocalPoint>("ScreenPointToLocalPointInRectangle");
    d.template function<&Self::ScreenPointToWorldPoint>("ScreenPointToWorldPointInRectangle");
    d.template function<&Self::RectangleContainsScreenPoint>("RectangleContainsScreenPoint");
    d.template function<&Self::WorldToScreenPoint>("WorldToScreenPoint");
  }

  // The point in `rect`'s local space (around its pivot) under a screen point, or nothing when the
  // ray runs parallel to the rect's plane or it lies behind the camera.
  static bool ScreenPointToLocalPointInRectangle(const Transform& rect, Vector2 screen, const Camera* camera,
                                                 Vector2& local);
  // The same for a space given by its local-to-world matrix.
  static bool ScreenPointToLocalPointInSpace(const Matrix4x4& localToWorld, Vector2 screen, const Camera* camera, Vector2& local);
  static std::optional<Vector2> ScreenPointToLocalPoint(RectTransform* rect, Vector2 screen, Camera* camera);
  static std::optional<Vector3> ScreenPointToWorldPoint(RectTransform* rect, Vector2 screen, Camera* camera);
  static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screen, Camera* camera);
  // A world point in screen pixels (the point itself, flattened, without a camera).
  static Vector2 WorldToScreenPoint(Camera* camera, Vector3 world);
};

}  // namespace engine
