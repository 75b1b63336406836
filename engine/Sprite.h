// A rectangle of a texture with a pivot and nine-slice borders, as UI images draw it.
#pragma once

#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"

namespace engine {

class Sprite : public Object {
  REDOUBT_CLASS(Sprite, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::rect, nullptr>("rect");
    d.template property<&Self::pivot, nullptr>("pivot");
    d.template property<&Self::border, nullptr>("border");
    d.template property<&Self::pixelsPerUnit, nullptr>("pixelsPerUnit");
    d.template property<&Self::texture, nullptr>("texture");
    d.template property<&Self::padding, nullptr>("padding");
    d.template property<&Self::associatedAlphaSplitTexture, nullptr>("associatedAlphaSplitTexture");
  }

  // `rect` in texture pixels (origin bottom left), `pivot` in pixels from the rect's corner,
  // `border` left, bottom, right, top in pixels.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                        float pixelsPerUnit = 100, Vector4 border = {});
  // A sprite over the whole picture with the pivot at its centre in whole pixels.
  static std::shared_ptr<Sprite> WholePicture(std::shared_ptr<Texture2D> texture);

  Rect rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  Vector4 border() const { return border_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const std::shared_ptr<Texture2D>& associatedAlphaSplitTexture() const { return alphaTexture_; }
  void SetAlphaSplitTexture(std::shared_ptr<Texture2D> alpha) { alphaTexture_ = std::move(alpha); }
  // Transparent pixels trimmed off the picture when it was packed (left, bottom, right, top): the
  // sprite still measures rect + padding, and images keep the trimmed margin empty.
  Vector4 padding() const { return padding_; }
  void SetPadding(Vector4 p) { padding_ = p; }
  // Texture coordinates of the rect (x0, y0, x1, y1), and of the rect inside the borders.
  Vector4 outerUV() const;
  Vector4 innerUV() const;

 private:
  std::shared_ptr<Texture2D> texture_;
  std::shared_ptr<Texture2D> alphaTexture_;
  Rect rect_;
  Vector2 pivot_;
  Vector4 border_;
  Vector4 padding_;
  float pixelsPerUnit_ = 100;
};

}  // namespace engine
