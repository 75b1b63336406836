#include "engine/Renderer.h"

#include "engine/Sprite.h"

namespace engine {

std::shared_ptr<Material> Renderer::material() {
  if (!own_ && shared_) own_ = shared_->Clone();
  return own_;
}

}  // namespace engine
