// Tweens one property of a material: a float (unclamped), a vector (x and y lerped, z along a
// reciprocal path, w 0) or a colour (clamped). Without a material it does nothing.
#pragma once

#include <memory>
#include <string>

#include "animation/TTweenAnimation.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Weak.h"

namespace redoubt {

enum class ShaderAnimationType { Float = 0, Vector = 1, Color = 2 };

class ShaderAnimation : public TTweenAnimation {
  REDOUBT_CLASS(ShaderAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::mat>("mat");
    d.template field<&Self::animationType>("animationType");
    d.template field<&Self::shaderName>("shaderName");
    d.template field<&Self::fromF>("fromF");
    d.template field<&Self::toF>("toF");
    d.template field<&Self::fromV>("fromV");
    d.template field<&Self::toV>("toV");
    d.template field<&Self::fromC>("fromC");
    d.template field<&Self::toC>("toC");
  }

  std::shared_ptr<engine::Material> mat;
  ShaderAnimationType animationType = ShaderAnimationType::Float;
  std::string shaderName;
  float fromF = 0, toF = 1;
  engine::Vector3 fromV{0, 0, 0}, toV{1, 1, 1};
  engine::Color fromC{1, 1, 1, 1}, toC{0, 0, 0, 1};

  // The vector form's value at v.
  engine::Vector4 VectorAt(float v) const;
  void TweenPlayIntervarl(float value) override;
  // After the first-frame hook: an image on the object lends its material.
  void Start() override;
};

// Tweens the main colour ("_Color") of its renderer's own material (clamped).
class MatColorAnimation : public TTweenAnimation {
  REDOUBT_CLASS(MatColorAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::from>("from");
    d.template field<&Self::to>("to");
    d.template field<&Self::render>("render");
  }

  engine::Color from{1, 1, 1, 1}, to{1, 1, 1, 1};
  engine::Weak<engine::Renderer> render;  // found on first use

  void TweenPlayIntervarl(float value) override;
};

// Scrolls a texture of its renderer's own material: offset (uSpeed·v, vSpeed·v). `from` and `to`
// are carried for scripts and not used.
class MatUVAnimation : public TTweenAnimation {
  REDOUBT_CLASS(MatUVAnimation, TTweenAnimation)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::from>("from");
    d.template field<&Self::to>("to");
    d.template field<&Self::uSpeed>("uSpeed");
    d.template field<&Self::vSpeed>("vSpeed");
    d.template field<&Self::propertyName>("propertyName");
    d.template field<&Self::render>("render");
  }

  float from = 0, to = 1;
  float uSpeed = 1, vSpeed = 0;
  std::string propertyName = "_MainTex";
  engine::Weak<engine::Renderer> render;

  void TweenPlayIntervarl(float value) override;
};

}  // namespace redoubt
