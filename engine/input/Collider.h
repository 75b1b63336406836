// Colliders for taps on models: boxes and spheres in their object's space, hit by a ray. No
// physics engine: `Physics::Raycast` tests the ray against every enabled collider and keeps the
// nearest hit within the distance.
#pragma once

#include <optional>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Collider : public Component {
  REDOUBT_CLASS(Collider, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::center>("center");
  }
  Vector3 center;
  // Distance along the (world) ray to the first hit, if any.
  virtual std::optional<float> Intersect(const Ray& ray) const = 0;
  void OnEnable() override;
  void OnDisable() override;
};

class BoxCollider : public Collider {
  REDOUBT_CLASS(BoxCollider, Collider)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::size>("size");
  }
  Vector3 size = Vector3::one();
  std::optional<float> Intersect(const Ray& ray) const override;
};

class SphereCollider : public Collider {
  REDOUBT_CLASS(SphereCollider, Collider)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::radius>("radius");
  }
  float radius = 0.5f;
  std::optional<float> Intersect(const Ray& ray) const override;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point;
  float distance = 0;
};

class Physics {
 public:
  static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance);
};

}  // namespace engine
