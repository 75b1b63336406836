/*
 * Maps screen points onto the plane of a UI rectangle, and world points back to the screen. The
 * optional-returning and yes/no lookups end in ScreenPointToLocalPointInSpace, which moves the ray
 * into the rectangle's own space and solves for z = 0 there. A miss leaves the output untouched
 * and comes out as false or nullopt.
 */
#include "engine/input/RectTransformUtility.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kOverlayRayStart = -10000;  // an overlay ray starts well in front of any rect
}  // namespace

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const Transform& rect, Vector2 screen,
                                                              const Camera* camera, Vector2& local) {
  return ScreenPointToLocalPointInSpace(rect.localToWorldMatrix(), screen, camera, local);
}

bool RectTransformUtility::ScreenPointToLocalPointInSpace(const Matrix4x4& localToWorld, Vector2 screen, const Camera* camera,
                                                   Vector2& local) {
  Ray ray = camera ? camera->ScreenPointToRay(screen) : Ray{{screen.x, screen.y, kOverlayRayStart}, {0, 0, 1}};
  // Into the rect's space, where its plane is z = 0. One matrix for both points.
  Matrix4x4 toLocal;
  if (!localToWorld.InverseAffine(toLocal)) return false;  // a flattened rect is met nowhere
  Vector3 o = toLocal.MultiplyPoint(ray.origin);
  // Subtracting two transformed points cancels the translation and leaves a pure direction. For an
  // unrotated overlay rect at (100, 50, 0) with uniform scale 2, screen (110, 50) gives o = (5, 0,
  // -5000), d = (0, 0, 0.5), t = 10000 and local (5, 0).
  Vector3 d = toLocal.MultiplyPoint(ray.origin + ray.direction) - o;
  // Measured against the length of d, so a uniform scale of the rect does not move the limit; a
  // zero d is refused too.
  if (std::fabs(d.z) <= 1e-6f * d.magnitude()) return false;  // parallel to the plane
  float t = -o.z / d.z;
  if (!(t >= 0)) return false;  // behind the ray's start, or NaN
  local = {o.x + d.x * t, o.y + d.y * t};
  return true;
}

std::optional<Vector2> RectTransformUtility::ScreenPointToLocalPoint(RectTransform* rect, Vector2 screen,
                                                                     Camera* camera) {
  Vector2 local;
  if (!rect || !ScreenPointToLocalPointInRectangle(*rect, screen, camera, local)) return std::nullopt;
  return local;
}

std::optional<Vector3> RectTransformUtility::ScreenPointToWorldPoint(RectTransform* rect, Vector2 screen,
                                                                     Camera* camera) {
  Vector2 local;
  if (!rect || !ScreenPointToLocalPointInRectangle(*rect, screen, camera, local)) return std::nullopt;
  return rect->TransformPoint(local);
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screen, Camera* camera) {
  Vector2 local;
  return rect && ScreenPointToLocalPointInRectangle(*rect, screen, camera, local) && rect->rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(Camera* camera, Vector3 world) {
  return camera ? camera->WorldToScreenPoint(world).xy() : world.xy();
}

}  // namespace engine
