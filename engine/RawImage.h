// A texture drawn as it is (no sprite, no atlas), through a rectangle of texture coordinates.
// Drawn while it is enabled, its object is active in the hierarchy and it has a texture.
#pragma once

#include <memory>

#include "engine/Texture2D.h"
#include "engine/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
  REDOUBT_CLASS(RawImage, Graphic)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::texture, &Self::SetTexture>("texture");
    d.template property<&Self::uvRect, &Self::SetUvRect>("uvRect");
    d.template property<&Self::isVisible, nullptr>("isVisible");
  }

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture2D> texture);
  Rect uvRect() const { return uvRect_; }
  void SetUvRect(Rect r);
  bool isVisible() const;

  std::shared_ptr<Texture2D> mainTexture() const override;
  // The texture's pixel size times the uv rect's.
  void SetNativeSize() override;
  float preferredWidth() const override;
  float preferredHeight() const override;

 protected:
  void OnPopulateMesh(MeshBuilder& vh) override;

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
