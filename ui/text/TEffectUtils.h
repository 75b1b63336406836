// Mesh effects on a graphic's filled mesh, and the kit's shared materials.
//
// Effects read the mesh into a pooled vertex list, rewrite it, and write it back once: drop shadow,
// multi-ring outline, vertical two-colour gradient, mask coordinates, left-right and bottom-top
// mirroring. Each returns at once, mesh untouched, when its object is not active itself.
//
// Shared materials: graphics with the same needs (alpha texture, pixel mask, main texture, grey
// mode, SDF, self mask) share one material, keyed by those inputs; the last release destroys it.
// The cache and the default materials belong to the current engine. Frame loop only.
#pragma once

#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Material.h"
#include "engine/RectTransform.h"
#include "engine/Texture2D.h"
#include "engine/ui/MeshBuilder.h"
#include "ui/text/GUIMaterialData.h"
#include "ui/text/IPixelMask.h"

namespace redoubt {

class TEffectUtils {
 public:
  // Outline rings beyond this many are not drawn: the width comes from scripts, and each ring
  // adds eight copies of the mesh.
  static constexpr int kMaxOutlineRings = 8;

  static std::shared_ptr<engine::Material> DefaultGraphicMaterial();
  static void SetDefaultGraphicMaterial(std::shared_ptr<engine::Material> m);
  static std::shared_ptr<engine::Material> DefaultSDFGraphicMaterial();
  static void SetDefaultSDFGraphicMaterial(std::shared_ptr<engine::Material> m);

  // The shared material for these needs, acquired once more for `o`; none when nothing special is
  // needed (the graphic then uses its kind's default).
  using TexturePtr = std::shared_ptr<engine::Texture2D>;
  static std::shared_ptr<GUIMaterialData> GetGraphicMaterial(const engine::GameObject* o, const TexturePtr& alphaTex,
                                                             const IPixelMask* mask, int gray, const TexturePtr& mainTex,
                                                             bool isSDF, const TexturePtr& selfMask);
  // Gives back one acquisition of `o`; the last one destroys the material.
  static void ClearMaterial(const engine::GameObject* o, const std::shared_ptr<GUIMaterialData>& matData);
  // Materials currently shared (for tools and tests).
  static size_t managedMaterialCount();

  static void ApplyShadow(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float y);
  static void ApplyOutLine(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color, float x, float y);
  static void ApplyGradientColor(const engine::GameObject* to, engine::MeshBuilder& vh, engine::Color color1, engine::Color color2);
  static void ApplyPicMask(const engine::GameObject* to, engine::MeshBuilder& vh);
  // One shadow pass over verts[start, end): unchanged copies appended, the range moved by (x, y)
  // and coloured, alpha = max(1, ⌊color.a × v.a ÷ 255⌋).
  static void ApplyShadowZeroAlloc(std::vector<engine::UIVertex>& verts, engine::Color32 color, int start, int end,
                                   float x, float y);
  static engine::Rect GetRect(const std::vector<engine::UIVertex>& stream);
  static void AddFlipLR(engine::RectTransform* to, engine::MeshBuilder& vh);
  static void AddFlipBT(engine::RectTransform* to, engine::MeshBuilder& vh);

  // The first T on the object's parent, grandparent and so on (not on the object itself).
  template <class T>
  static T* GetComonentInParent(const engine::GameObject* o) {
    if (!o) return nullptr;
    for (engine::Transform* t = o->transform()->parent(); t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }

 private:
  static void Flip(engine::RectTransform* to, engine::MeshBuilder& vh, int axis);
};

}  // namespace redoubt
