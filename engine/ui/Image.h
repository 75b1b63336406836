// A sprite drawn in the rect: simple (stretched, optionally keeping its aspect), sliced (nine
// parts, the borders at their native size), tiled (repeated at native size) or filled (a part of
// it, growing from one side).
//
// Native size is the sprite's size including its trimmed padding, in canvas units: pixels ÷
// (sprite pixels per unit ÷ canvas reference pixels per unit). Trimmed padding stays empty.
#pragma once

#include <memory>

#include "engine/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
  REDOUBT_CLASS(Image, Graphic)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::sprite, &Self::SetSprite>("sprite");
    d.template property<&Self::overrideSprite, &Self::SetOverrideSprite>("overrideSprite");
    d.template property<&Self::type, &Self::SetType>("type");
    d.template property<&Self::preserveAspect, &Self::SetPreserveAspect>("preserveAspect");
    d.template property<&Self::fillCenter, &Self::SetFillCenter>("fillCenter");
    d.template property<&Self::fillMethod, &Self::SetFillMethod>("fillMethod");
    d.template property<&Self::fillAmount, &Self::SetFillAmount>("fillAmount");
    d.template property<&Self::fillOrigin, &Self::SetFillOrigin>("fillOrigin");
    d.template property<&Self::pixelsPerUnitMultiplier, &Self::SetPixelsPerUnitMultiplier>("pixelsPerUnitMultiplier");
    d.template property<&Self::pixelsPerUnit, nullptr>("pixelsPerUnit");
    d.template property<&Self::hasBorder, nullptr>("hasBorder");
  }

  enum Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum FillMethod { Horizontal = 0, Vertical = 1 };

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s);
  // Shown instead of `sprite` while set.
  const std::shared_ptr<Sprite>& overrideSprite() const { return override_ ? override_ : sprite_; }
  void SetOverrideSprite(std::shared_ptr<Sprite> s);
  int type() const { return type_; }
  void SetType(int t);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool v) { Change(preserveAspect_, v); }
  bool fillCenter() const { return fillCenter_; }
  void SetFillCenter(bool v) { Change(fillCenter_, v); }
  int fillMethod() const { return fillMethod_; }
  void SetFillMethod(int v) { Change(fillMethod_, v == Vertical ? static_cast<int>(Vertical) : static_cast<int>(Horizontal)); }
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);
  // Horizontal: 0 from the left, 1 from the right; vertical: 0 from the bottom, 1 from the top.
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int v) { Change(fillOrigin_, v == 1 ? 1 : 0); }
  float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
  void SetPixelsPerUnitMultiplier(float v) { Change(ppuMultiplier_, v > 0.01f ? v : 0.01f); }
  // Sprite pixels per canvas unit.
  float pixelsPerUnit() const;
  bool hasBorder() const;

  std::shared_ptr<Texture2D> mainTexture() const override;
  void SetNativeSize() override;
  float preferredWidth() const override;
  float preferredHeight() const override;

  // The rect the sprite's visible pixels cover: the pixel-adjusted rect without the trimmed padding,
  // narrowed to the sprite's aspect when asked to keep it.
  Vector4 GetDrawingDimensions(bool shouldPreserveAspect) const;

 protected:
  void OnPopulateMesh(MeshBuilder& vh) override;

 private:
  template <class T>
  void Change(T& slot, T v) {
    if (slot == v) return;
    slot = v;
    SetVerticesDirty();
  }
  void FillSimple(MeshBuilder& vh, const Sprite& s) const;
  void FillSliced(MeshBuilder& vh, const Sprite& s) const;
  void FillTiled(MeshBuilder& vh, const Sprite& s) const;
  void FillFilled(MeshBuilder& vh, const Sprite& s) const;

  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Sprite> override_;
  int type_ = Simple;
  bool preserveAspect_ = false;
  bool fillCenter_ = true;
  int fillMethod_ = Horizontal;
  float fillAmount_ = 1;
  int fillOrigin_ = 0;
  float ppuMultiplier_ = 1;
};

// Adds one quad from (x0, y0)–(x1, y1) with texture coordinates (u0, v0)–(u1, v1).
void AddQuad(MeshBuilder& vh, Vector4 pos, Vector4 uv, Color32 color);

}  // namespace engine
