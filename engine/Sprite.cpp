/*
 * Builds sprites over texture rectangles and converts their pixel rectangles to texture fractions
 * for drawing.
 */
#include "engine/Sprite.h"

#include <cmath>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
  auto sprite = std::make_shared<Sprite>();
  sprite->texture_ = std::move(texture);
  sprite->rect_ = rect;
  sprite->pivot_ = pivot;
  sprite->pixelsPerUnit_ = pixelsPerUnit;
  sprite->border_ = border;
  return sprite;
}

std::shared_ptr<Sprite> Sprite::WholePicture(std::shared_ptr<Texture2D> texture) {
  if (!texture) return nullptr;
  auto w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  // Rounded down to whole pixels: a 5 by 4 picture gets the pivot (2, 2), not (2.5, 2).
  auto sprite = Create(texture, {0, 0, w, h}, {std::floor(w / 2), std::floor(h / 2)});
  sprite->SetName(texture->name());
  return sprite;
}

Vector4 Sprite::outerUV() const {
  // Without a texture, or with one of zero size, the full range is returned, which avoids dividing
  // by zero.
  if (!texture_ || texture_->width() == 0 || texture_->height() == 0) return {0, 0, 1, 1};
  float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  return {rect_.x / w, rect_.y / h, (rect_.x + rect_.width) / w, (rect_.y + rect_.height) / h};
}

Vector4 Sprite::innerUV() const {
  if (!texture_ || texture_->width() == 0 || texture_->height() == 0) return {0, 0, 1, 1};
  float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  // Borders move each edge inwards: with texture width 100, rect x 10, width 50 and side borders
  // of 5, u runs from 0.15 to 0.55, against 0.1 to 0.6 in outerUV.
  return {(rect_.x + border_.x) / w, (rect_.y + border_.y) / h, (rect_.x + rect_.width - border_.z) / w,
          (rect_.y + rect_.height - border_.w) / h};
}

}  // namespace engine
