// The base of everything the UI draws: a colour, a material, a main texture and a mesh that a
// subclass fills in OnPopulateMesh.
//
// Changes only mark the graphic dirty (vertices, material, layout); the UI's per-frame pass
// (UIFrame) rebuilds the dirty ones once, after LateUpdate, and updates the canvas's draw list.
// Subclasses extend the lifecycle (Awake, OnEnable, OnDisable, OnTransformParentChanged, OnDestroy,
// OnRectTransformDimensionsChange) and must call the Graphic's own.
//
// Meshes are in the graphic's own rect space; the draw list places them in the canvas's world.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/RectTransform.h"
#include "engine/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/MeshBuilder.h"

namespace engine {

class Graphic : public Component {
  REDOUBT_CLASS(Graphic, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::color, &Self::SetColor>("color");
    d.template property<&Self::material, &Self::SetMaterial>("material");
    d.template property<&Self::materialForRendering, nullptr>("materialForRendering");
    d.template property<&Self::defaultMaterial, nullptr>("defaultMaterial");
    d.template property<&Self::mainTexture, nullptr>("mainTexture");
    d.template field<&Self::raycastTarget>("raycastTarget");
    d.template property<&Self::canvas, nullptr>("canvas");
    d.template property<&Self::rectTransform, nullptr>("rectTransform");
    d.template method<&Self::SetAllDirty>("SetAllDirty");
    d.template method<&Self::SetVerticesDirty>("SetVerticesDirty");
    d.template method<&Self::SetMaterialDirty>("SetMaterialDirty");
    d.template method<&Self::SetLayoutDirty>("SetLayoutDirty");
    d.template method<&Self::SetNativeSize>("SetNativeSize");
    d.template method<&Self::GetPixelAdjustedRect>("GetPixelAdjustedRect");
    d.template method<&Self::PixelAdjustPoint>("PixelAdjustPoint");
  }

  ~Graphic() override;

  Color color() const { return color_; }
  void SetColor(Color c);
  // A control's tint (a selectable's colour transition): multiplied into the drawn colours, so the
  // graphic's own colour (an orange button) is kept under it. White: none.
  Color tint() const { return tint_; }
  void SetTint(Color c);
  // The explicitly assigned material, else the default one.
  virtual std::shared_ptr<Material> material() const;
  virtual void SetMaterial(std::shared_ptr<Material> m);
  // The material assigned to this graphic, if any.
  const std::shared_ptr<Material>& assignedMaterial() const { return material_; }
  virtual std::shared_ptr<Material> defaultMaterial() const;
  // What the draw list uses (subclasses may substitute a shared or masked material).
  virtual std::shared_ptr<Material> materialForRendering() const { return material(); }
  virtual std::shared_ptr<Texture2D> mainTexture() const;
  // A 4 × 4 opaque white texture, one per engine: what untextured graphics sample.
  static std::shared_ptr<Texture2D> whiteTexture();
  // The UI's default material (shader "UI/Default"), one per engine.
  static std::shared_ptr<Material> defaultGraphicMaterial();

  bool raycastTarget = true;  // kept for pointer input; drawing ignores it

  Canvas* canvas() const;  // the nearest enabled canvas on this object or an ancestor
  RectTransform* rectTransform() const;

  virtual void SetAllDirty();
  virtual void SetVerticesDirty();
  virtual void SetMaterialDirty();
  virtual void SetLayoutDirty();
  virtual void SetNativeSize() {}
  // What layout groups ask of a graphic that has no LayoutElement saying otherwise.
  virtual float preferredWidth() const { return 0; }
  virtual float preferredHeight() const { return 0; }

  // The rect, snapped to whole screen pixels when the canvas asks for pixel-perfect drawing.
  Rect GetPixelAdjustedRect() const;
  Vector2 PixelAdjustPoint(Vector2 point) const;

  // Runs the pending geometry and material updates now (the per-frame pass calls this).
  void Rebuild();
  const MeshBuilder& mesh() const { return mesh_; }
  // How many times the mesh was filled: lets tests and tools see what a frame rebuilt.
  uint64_t geometryBuilds() const { return geometryBuilds_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTransformParentChanged() override;
  void OnRectTransformDimensionsChange() override;

 protected:
  // Fills the mesh in rect space. The base draws one quad over the pixel-adjusted rect.
  virtual void OnPopulateMesh(MeshBuilder& vh);
  virtual void UpdateGeometry();
  virtual void UpdateMaterial() {}

 private:
  friend class UIFrame;
  void Queue();

  MeshBuilder mesh_;
  Color color_ = Color::white();
  std::shared_ptr<Material> material_;
  uint64_t geometryBuilds_ = 0;
  bool verticesDirty_ = true;
  bool materialDirty_ = true;
  bool queued_ = false;
  // Where this graphic's vertices sit in the draw list (valid while drawGeneration_ is current).
  uint64_t drawGeneration_ = 0;
  int drawList_ = -1, drawBatch_ = -1;
  uint32_t drawVertex_ = 0, drawIndex_ = 0, drawVertexCount_ = 0, drawIndexCount_ = 0;
  Matrix4x4 drawMatrix_;
  float drawAlpha_ = 1;
  Color tint_ = Color::white();
  DrawClip drawClip_;  // drawBatch_ < 0 with vertices: left out as wholly clipped
};

}  // namespace engine
