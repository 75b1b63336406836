/*
 * Gives TGraphic its texture, with white as the fallback, and turns the end of a TSwipGraphic drag
 * into a unit direction.
 */
#include "ui/widgets/TGraphic.h"

#include <cmath>

#include "engine/Application.h"

namespace redoubt {

void TGraphic::SetTexture(std::shared_ptr<engine::Texture2D> t) {
  if (t == _texture) return;
  _texture = std::move(t);
  SetMaterialDirty();
}

std::shared_ptr<engine::Texture2D> TGraphic::mainTexture() const { return _texture ? _texture : whiteTexture(); }

void TSwipGraphic::OnEndDrag(engine::PointerEventData& e) {
  float extent = static_cast<float>(direction == 0 ? engine::Screen::width() : engine::Screen::height());
  if (sensity <= 0) sensity = 10;
  float d = direction == 0 ? e.position.x - lastPos.x : e.position.y - lastPos.y;
  // On a screen 1920 wide with sensity 10, the drag must exceed 192; exactly 192 is no swipe.
  if (!(std::abs(d) > extent / sensity) || !swipAction) return;
  float sign = d >= 0 ? 1.0f : -1.0f;
  swipAction(direction == 0 ? engine::Vector2{sign, 0} : engine::Vector2{0, sign});
}

}  // namespace redoubt
