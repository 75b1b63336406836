// A TImage drawn as a rounded rectangle: a fan from the centre over four quarter arcs.
#pragma once

#include "ui/widgets/TImage.h"

namespace redoubt {

class TCircleCornerImage : public TImage {
  REDOUBT_HOST_CLASS(TCircleCornerImage, TImage)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::smoothDelta>("smoothDelta");
    d.template field<&Self::radius>("radius");
  }

  unsigned smoothDelta = 4;  // steps per radian (at most 100); 0 draws each corner as one point
  float radius = 20;

 protected:
  void OnPopulateMesh(engine::MeshBuilder& vh) override;
};

}  // namespace redoubt
