// The kit's sprite image: the engine's image with the shared-material controller (grey modes,
// alpha-split texture, self mask, pixel masks) and left-right / bottom-top mirroring.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/Image.h"
#include "ui/text/IGrayable.h"
#include "ui/text/KitGraphic.h"

namespace redoubt {

class TXImage : public KitGraphic<engine::Image>, public IGrayable {
  REDOUBT_CLASS(TXImage, engine::Image)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::ChangeGray>("ChangeGray");
    d.template method<&Self::SetSprite>("SetSprite");
    d.template property<&Self::flipLR, &Self::SetFlipLR>("flipLR");
    d.template property<&Self::flipBT, &Self::SetFlipBT>("flipBT");
    d.template property<&Self::alphaTex, &Self::SetAlphaTex>("alphaTex");
    d.template property<&Self::material, &Self::SetMaterial>("material");
    d.template field<&Self::selfMask, engine::Authored>("selfMask");
    d.template field<&Self::editorSpriteName, engine::Authored>("editorSpriteName");
  }

  std::shared_ptr<engine::Texture2D> selfMask;
  std::string editorSpriteName;

  void ChangeGray(int gray) override { ctrl.ChangeGray(gray); }
  // The sprite, and its alpha-split texture as alphaTex.
  void SetSprite(std::shared_ptr<engine::Sprite> s);
  bool flipLR() const { return flipLR_; }
  void SetFlipLR(bool v);
  bool flipBT() const { return flipBT_; }
  void SetFlipBT(bool v);

  // The assigned material, else the shared one, else the kit's default.
  std::shared_ptr<engine::Material> material() const override;

  void Awake() override;

 protected:
  void OnPopulateMesh(engine::MeshBuilder& vh) override;
  // The mirroring and self-mask steps after a fill.
  void ApplyEffects(engine::MeshBuilder& vh);

 private:
  bool flipLR_ = false;
  bool flipBT_ = false;
};

}  // namespace redoubt
