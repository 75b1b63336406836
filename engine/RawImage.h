// A picture shown as it is (no sprite, no atlas): a texture reference and whether it is drawn.
// It is drawn while it is enabled, its object is active in the hierarchy and it has a texture.
#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/Texture2D.h"

namespace engine {

class RawImage : public Component {
  REDOUBT_CLASS(RawImage, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::texture>("texture");
    d.template property<&Self::isVisible, nullptr>("isVisible");
  }

  std::shared_ptr<Texture2D> texture;

  bool isVisible() const;
};

}  // namespace engine
