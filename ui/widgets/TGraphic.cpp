#include "ui/widgets/TGraphic.h"

#include <cmath>

#include "engine/Application.h"
#include "ui/text/TEffectUtils.h"

namespace redoubt {

TGraphic::TGraphic() { ctrl.UpdateMatEvent = [this] { SetMaterialDirty(); }; }

void TGraphic::SetTexture(std::shared_ptr<engine::Texture2D> t) {
  if (t == _texture) return;
  _texture = std::move(t);
  SetMaterialDirty();
}

void TGraphic::SetAlphaTex(std::shared_ptr<engine::Texture2D> value) {
  ctrl.ChangeAlphaTex(value, _alphaTex);
  _alphaTex = std::move(value);
}

std::shared_ptr<engine::Texture2D> TGraphic::mainTexture() const { return _texture ? _texture : whiteTexture(); }

std::shared_ptr<engine::Material> TGraphic::material() const {
  if (ctrl.specialMaterial) return ctrl.specialMaterial->mat;
  return TEffectUtils::DefaultGraphicMaterial();
}

void TGraphic::Awake() { ctrl.OnOwnerCreated(_alphaTex); }

void TGraphic::OnEnable() {
  Graphic::OnEnable();
  ctrl.OnOwnerEnabled();
}

void TGraphic::OnDisable() {
  Graphic::OnDisable();
  ctrl.OnOwnerDisabled();
}

void TGraphic::OnTransformParentChanged() {
  Graphic::OnTransformParentChanged();
  ctrl.OnOwnerParentChanged();
}

void TGraphic::OnDestroy() {
  Graphic::OnDestroy();
  ctrl.OnOwnerDestroyed();
}

void TSwipGraphic::OnEndDrag(const engine::PointerEventData& e) {
  float extent = static_cast<float>(direction == 0 ? engine::Screen::width() : engine::Screen::height());
  if (sensity <= 0) sensity = 10;
  float d = direction == 0 ? e.position.x - lastPos.x : e.position.y - lastPos.y;
  if (!(std::abs(d) > extent / sensity) || !swipAction) return;
  float sign = d >= 0 ? 1.0f : -1.0f;
  swipAction(direction == 0 ? engine::Vector2{sign, 0} : engine::Vector2{0, sign});
}

}  // namespace redoubt
