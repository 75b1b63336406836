/*
 * Keeps a per-engine list of enabled colliders and finds the nearest one a ray hits. Enabling adds
 * a raw pointer and disabling removes it, so a raycast reaches a collider only between the two.
 * Each shape answers with a distance along the ray, comparable across shapes while the direction
 * has unit length.
 */
#include "engine/input/Collider.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Engine.h"
#include "engine/Transform.h"

namespace engine {

namespace {
struct EnabledColliders {
  std::vector<Collider*> list;
};
}  // namespace

void Collider::OnEnable() { PerEngine<EnabledColliders>().list.push_back(this); }
void Collider::OnDisable() { std::erase(PerEngine<EnabledColliders>().list, this); }

std::optional<float> BoxCollider::Intersect(const Ray& ray) const {
  // Slabs in the object's space; distances scale back through the world direction's length.
  const Transform& t = *transform();
  Matrix4x4 toLocal = t.worldToLocalMatrix();
  Vector3 o = toLocal.MultiplyPoint(ray.origin) - center;
  // Left unnormalized so that distances stay in world units: at scale 2, a unit box seen from z =
  // -5 gives o.z = -2.5, d.z = 0.5 and a hit at 4.
  Vector3 d = toLocal.MultiplyPoint(ray.origin + ray.direction) - center - o;
  // Starting at 0 rejects boxes behind the origin and makes a ray from inside hit at 0.
  float lo = 0, hi = INFINITY;
  const float half[3] = {size.x / 2, size.y / 2, size.z / 2}, os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(ds[i]) < 1e-12f) {
      if (std::fabs(os[i]) > half[i]) return std::nullopt;
      continue;
    }
    float a = (-half[i] - os[i]) / ds[i], b = (half[i] - os[i]) / ds[i];
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
    if (lo > hi) return std::nullopt;
  }
  return lo;  // in units of the world direction, which is unit length
}

std::optional<float> SphereCollider::Intersect(const Ray& ray) const {
  const Transform& t = *transform();
  Vector3 c = t.TransformPoint(center);
  Vector3 s = t.lossyScale();
  // Uneven scale keeps a sphere, sized by the largest axis.
  float r = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
  Vector3 oc = ray.origin - c;
  float b = Vector3::Dot(oc, ray.direction), q = Vector3::Dot(oc, oc) - r * r;
  float disc = b * b - q;
  if (disc < 0) return std::nullopt;
  float root = std::sqrt(disc);
  float near = -b - root, far = -b + root;
  if (far < 0) return std::nullopt;
  return near >= 0 ? near : 0.0f;  // a ray starting inside hits at once
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance) {
  if (!Engine::TryCurrent()) return std::nullopt;
  std::optional<RaycastHit> best;
  for (Collider* c : PerEngine<EnabledColliders>().list) {
    auto d = c->Intersect(ray);
    // On a tie the collider enabled earlier stays.
    if (d && *d <= maxDistance && (!best || *d < best->distance)) best = RaycastHit{c, ray.GetPoint(*d), *d};
  }
  return best;
}

}  // namespace engine
