// Something that draws an object in the scene with a material. `sharedMaterial` is the material as
// authored (shared with other renderers); `material()` is this renderer's own copy, made from the
// shared one on first use and owned by the renderer, so changing it changes only this object.
#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Sprite.h"

namespace engine {

class Renderer : public Component {
  REDOUBT_CLASS(Renderer, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::sharedMaterial, &Self::SetSharedMaterial>("sharedMaterial");
    d.template property<&Self::material, &Self::SetMaterial>("material");
    d.template field<&Self::sortingOrder>("sortingOrder");
    d.template field<&Self::sortingLayerName>("sortingLayerName");
  }

  int sortingOrder = 0;  // order within its sorting layer (higher draws later)
  std::string sortingLayerName = "Default";

  const std::shared_ptr<Material>& sharedMaterial() const { return shared_; }
  void SetSharedMaterial(std::shared_ptr<Material> material) {
    shared_ = std::move(material);
    own_.reset();
  }
  // This renderer's own material (null while it has none to copy).
  std::shared_ptr<Material> material();
  void SetMaterial(std::shared_ptr<Material> material) { own_ = shared_ = std::move(material); }
  bool hasOwnMaterial() const { return own_ != nullptr; }

 private:
  std::shared_ptr<Material> shared_;
  std::shared_ptr<Material> own_;
};

// A picture drawn in the scene as one quad around the sprite's pivot, tinted by `color`.
class SpriteRenderer : public Renderer {
  REDOUBT_CLASS(SpriteRenderer, Renderer)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::sprite, &Self::SetSprite>("sprite");
    d.template property<&Self::color, &Self::SetColor>("color");
  }

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::white();
};

}  // namespace engine
