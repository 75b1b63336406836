/*
 * Gives a lazily found renderer a material picked from mats by index.
 */
#include "ui/layout/MaterialSwitcher.h"

#include "engine/GameObject.h"

namespace redoubt {

engine::Renderer* MaterialSwitcher::render() {
  // An empty handle triggers a new search, so a destroyed renderer can be replaced by another.
  if (!looked_ || !_render) {
    looked_ = true;
    _render = gameObject()->GetComponentInChildren<engine::Renderer>(true);
  }
  return _render.get();
}

std::shared_ptr<engine::Material> MaterialSwitcher::SwitchMat(int i) {
  if (i < 0 || i >= static_cast<int>(mats.size())) return nullptr;  // negative indices too
  // Recorded even when no renderer is found.
  index = i;
  if (engine::Renderer* r = render()) r->SetSharedMaterial(mats[static_cast<size_t>(i)]);
  return mats[static_cast<size_t>(i)];
}

}  // namespace redoubt
