// Something that draws an object in the scene with a material. `sharedMaterial` is the material as
// authored (shared with other renderers); `material()` is this renderer's own copy, made from the
// shared one on first use and owned by the renderer, so changing it changes only this object.
//
// What the render engine reads: the enabled renderers of the engine (`enabledRenderers`, or
// `CollectForCamera` already in drawing order), each one's `worldMesh()` (world-space triangles by
// texture, rebuilt only when its content or its transform changed), `drawMaterial()` and its object's
// layer. Drawing order: sorting layer (SortingLayers), then `sortingOrder`, then the farther from the
// camera first, then the order renderers were enabled.
//
// A subclass fills its mesh in its object's local space (PopulateMesh) and calls MarkMeshDirty when
// what it shows changes. A subclass that overrides OnEnable or OnDisable calls the base.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/SceneMesh.h"
#include "engine/Sprite.h"

namespace engine {

class Camera;

// The order of the sorting layers, per engine: "Default" alone until a game sets its list. A layer's
// value is its place relative to "Default" (layers listed before it are negative); an unknown name
// counts as "Default".
class SortingLayers {
 public:
  static void Set(std::vector<std::string> namesInOrder);
  static int ValueOf(std::string_view name);
};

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
  // What to draw with: the own copy when made, else the shared material; null draws with the render
  // engine's default sprite shader ("Sprites/Default").
  const Material* drawMaterial() const { return own_ ? own_.get() : shared_.get(); }

  // The mesh in world space (rebuilt here when the content or the transform changed since the last call).
  const SceneMesh& worldMesh();

  // The current engine's enabled renderers on active objects, in the order they were enabled.
  static const std::vector<Renderer*>& enabledRenderers();
  // The enabled renderers with something to draw, in drawing order for `camera`.
  static void CollectForCamera(const Camera& camera, std::vector<Renderer*>& out);

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Appends the mesh in the object's local space (PopulateMesh gets it cleared).
  virtual void PopulateMesh(SceneMesh& /*local*/) {}
  void MarkMeshDirty() { ++contentVersion_; }

 private:
  std::shared_ptr<Material> shared_;
  std::shared_ptr<Material> own_;
  SceneMesh local_, world_;
  uint64_t contentVersion_ = 1, builtVersion_ = 0, builtStamp_ = 0;
};

// A picture drawn in the scene as one quad around the sprite's pivot (the sprite's rect at its
// pixels per unit), tinted by `color`.
class SpriteRenderer : public Renderer {
  REDOUBT_CLASS(SpriteRenderer, Renderer)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::sprite, &Self::SetSprite>("sprite");
    d.template property<&Self::color, &Self::SetColor>("color");
  }

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) {
    sprite_ = std::move(sprite);
    MarkMeshDirty();
  }
  Color color() const { return color_; }
  void SetColor(Color c) {
    color_ = c;
    MarkMeshDirty();
  }

 protected:
  void PopulateMesh(SceneMesh& local) override;

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::white();
};

}  // namespace engine
