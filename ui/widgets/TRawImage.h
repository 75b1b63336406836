// The kit's raw-texture image: the engine's raw image with the shared-material controller and a
// self mask.
#pragma once

#include <memory>

#include "engine/RawImage.h"
#include "ui/text/IGrayable.h"
#include "ui/text/KitGraphic.h"

namespace redoubt {

class TRawImage : public KitGraphic<engine::RawImage>, public IGrayable {
  REDOUBT_CLASS(TRawImage, engine::RawImage)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::ChangeGray>("ChangeGray");
    d.template property<&Self::alphaTex, &Self::SetAlphaTex>("alphaTex");
    d.template property<&Self::material, &Self::SetMaterial>("material");
    d.template field<&Self::selfMask, engine::Authored>("selfMask");
  }

  std::shared_ptr<engine::Texture2D> selfMask;

  void ChangeGray(int gray) override { ctrl.ChangeGray(gray); }
  std::shared_ptr<engine::Material> material() const override;

  void Awake() override;

 protected:
  void OnPopulateMesh(engine::MeshBuilder& vh) override;
};

}  // namespace redoubt
