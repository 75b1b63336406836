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
  auto sprite = Create(texture, {0, 0, w, h}, {std::floor(w / 2), std::floor(h / 2)});
  sprite->SetName(texture->name());
  return sprite;
}

}  // namespace engine
