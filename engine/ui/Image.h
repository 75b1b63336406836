// A sprite drawn in the rect: simple (stretched, optionally keeping its aspect), sliced (nine
// parts, the borders at their native size), tiled (repeated at native size; a sprite with borders
// keeps them as sliced does and tiles its edges and centre) or filled (a part of it, growing from
// one side, or swept around a corner, an edge's middle or the centre).
//
// Radial fills sweep an angle of fillAmount × 90°, 180° or 360° around their pivot, measured in the
// drawing rect's normalised space (a quarter of a non-square rect is cut along its diagonal at
// 45°). Each quarter (Radial360: the four quarters round the centre; Radial180: the two halves
// beside the origin edge's middle; Radial90: the whole rect round the origin corner) is one quad
// whose share of the sweep is clamp(fillAmount × n − k, 0, 1) for the k-th of n; an empty share
// adds nothing, a partial one a quad with corners collapsed onto the cut.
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
    d.template property<&Self::fillClockwise, &Self::SetFillClockwise>("fillClockwise");
    d.template property<&Self::pixelsPerUnitMultiplier, &Self::SetPixelsPerUnitMultiplier>("pixelsPerUnitMultiplier");
    d.template property<&Self::pixelsPerUnit, nullptr>("pixelsPerUnit");
    d.template property<&Self::hasBorder, nullptr>("hasBorder");
  }

  enum Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // Where each fill starts (fillOrigin), per method.
  enum OriginHorizontal { Left = 0, Right = 1 };
  enum OriginVertical { Bottom = 0, Top = 1 };
  enum Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
  enum Origin180 { Bottom180 = 0, Left180 = 1, Top180 = 2, Right180 = 3 };
  enum Origin360 { Bottom360 = 0, Right360 = 1, Top360 = 2, Left360 = 3 };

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
  void SetFillMethod(int v) { Change(fillMethod_, v < Horizontal || v > Radial360 ? static_cast<int>(Horizontal) : v); }
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);
  // 0..3 (the enumerations above); horizontal and vertical fills read 1 as the far side and any
  // other value as the near one.
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int v) { Change(fillOrigin_, v < 0 || v > 3 ? 0 : v); }
  // Radial fills: the sweep's sense on screen.
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool v) { Change(fillClockwise_, v); }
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
  void FillRadial(MeshBuilder& vh, const Sprite& s) const;

  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Sprite> override_;
  int type_ = Simple;
  bool preserveAspect_ = false;
  bool fillCenter_ = true;
  int fillMethod_ = Horizontal;
  float fillAmount_ = 1;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  float ppuMultiplier_ = 1;
};

// Adds one quad from (x0, y0)–(x1, y1) with texture coordinates (u0, v0)–(u1, v1).
void AddQuad(MeshBuilder& vh, Vector4 pos, Vector4 uv, Color32 color);

}  // namespace engine
