/*
 * Places the active children on a circle that passes through the parent's origin. ReLayout turns
 * the direction from the centre back to the origin by a share of the arc for each child, using
 * RotateTowards, and scales the result by radius.
 */
#include "ui/widgets/TiledCircleLayOut.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace redoubt {
namespace {

using engine::Vector3;

float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

}  // namespace

Vector3 TiledCircleLayOut::RotateTowards(Vector3 current, Vector3 target, float maxRadians) {
  float lc = current.magnitude(), lt = target.magnitude();
  if (lc <= 1e-12f || lt <= 1e-12f) return current;
  Vector3 from = current / lc, to = target / lt;
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
  float angle = std::acos(std::clamp(Dot(from, to), -1.0f, 1.0f));
  // Toward the target stops on it; away stops on the opposite direction.
  float turn = std::clamp(maxRadians, angle - std::numbers::pi_v<float>, angle);
  Vector3 axis = Cross(from, to);
  float la = axis.magnitude();
  if (la <= 1e-6f) {
    // Parallel or opposite: no plane is given, so turn within the xy-plane (about z) unless the
    // vector lies along z.
    Vector3 n = std::abs(from.z) < 0.999f ? Vector3{0, 0, 1} : Vector3{1, 0, 0};
    // Removing the part of n that lies along from leaves an axis perpendicular to it, as the
    // rotation below requires.
    axis = n - from * Dot(n, from);
    la = axis.magnitude();
  }
  axis = axis / la;
  float c = std::cos(turn), s = std::sin(turn);
  // Rodrigues: from × cos + (axis × from) × sin (axis ⊥ from).
  Vector3 rotated = from * c + Cross(axis, from) * s;
  return rotated * lc;
}

void TiledCircleLayOut::ReLayout() {
  float len = toCenter.magnitude();
  engine::Vector2 c = len <= 1e-5f ? engine::Vector2{} : toCenter / len;
  Vector3 axis = toCenter.x > 0 ? Vector3{0, -1, 0}
               : toCenter.x < 0 ? Vector3{0, 1, 0}
               : toCenter.y > 0 ? Vector3{1, 0, 0}
                                : Vector3{-1, 0, 0};
  std::vector<engine::Transform*> children;
  for (engine::Transform* t : transform()->children())
    if (t->gameObject()->activeSelf()) children.push_back(t);
  // Three children give k = 1, 0, -1; four give 1.5 to -1.5, so none sits on the origin.
  float mid = (static_cast<float>(children.size()) - 1) * 0.5f;
  for (size_t i = 0; i < children.size(); ++i) {
    float k = mid - static_cast<float>(i);
    engine::Vector2 d;
    if (std::abs(k) < 0.0001f) {
      d = -c;
    } else {
      // With the defaults, k = 1 turns (0, -1) by 20 / 400 = 0.05 rad toward +x and puts the child
      // near (10, 0.25). A zero toCenter has no direction to turn, so the children all land on the
      // origin.
      Vector3 r = RotateTowards({-toCenter.x, -toCenter.y, 0}, axis, k * offset / (2 * radius));
      float l = std::sqrt(r.x * r.x + r.y * r.y);
      d = l > 0 ? engine::Vector2{r.x / l, r.y / l} : engine::Vector2{};
    }
    children[i]->SetLocalPosition({c.x * radius + d.x * radius, c.y * radius + d.y * radius, 0});
  }
}

}  // namespace redoubt
