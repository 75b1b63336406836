#include "ui/widgets/TXImage.h"

#include "ui/text/TEffectUtils.h"

namespace redoubt {

TXImage::TXImage() { ctrl.UpdateMatEvent = [this] { SetMaterialDirty(); }; }

void TXImage::SetSprite(std::shared_ptr<engine::Sprite> s) {
  std::shared_ptr<engine::Texture2D> alpha = s ? s->associatedAlphaSplitTexture() : nullptr;
  Image::SetSprite(std::move(s));
  SetAlphaTex(std::move(alpha));
}

void TXImage::SetFlipLR(bool v) {
  if (v == flipLR_) return;
  flipLR_ = v;
  SetVerticesDirty();
}

void TXImage::SetFlipBT(bool v) {
  if (v == flipBT_) return;
  flipBT_ = v;
  SetVerticesDirty();
}

void TXImage::SetAlphaTex(std::shared_ptr<engine::Texture2D> value) {
  ctrl.ChangeAlphaTex(value, _alphaTex);
  _alphaTex = std::move(value);
}

std::shared_ptr<engine::Material> TXImage::material() const {
  if (assignedMaterial()) return assignedMaterial();
  if (ctrl.specialMaterial) return ctrl.specialMaterial->mat;
  return defaultMaterial();
}

std::shared_ptr<engine::Material> TXImage::defaultMaterial() const { return TEffectUtils::DefaultGraphicMaterial(); }

void TXImage::Awake() {
  ctrl.ChangeSelfMask(selfMask);
  if (sprite()) _alphaTex = sprite()->associatedAlphaSplitTexture();
  ctrl.OnOwnerCreated(_alphaTex);
}

void TXImage::OnEnable() {
  Image::OnEnable();
  ctrl.OnOwnerEnabled();
}

void TXImage::OnDisable() {
  Image::OnDisable();
  ctrl.OnOwnerDisabled();
}

void TXImage::OnTransformParentChanged() {
  Image::OnTransformParentChanged();
  ctrl.OnOwnerParentChanged();
}

void TXImage::OnDestroy() {
  Image::OnDestroy();
  ctrl.OnOwnerDestroyed();
}

void TXImage::OnPopulateMesh(engine::MeshBuilder& vh) {
  Image::OnPopulateMesh(vh);
  ApplyEffects(vh);
}

void TXImage::ApplyEffects(engine::MeshBuilder& vh) {
  if (selfMask) TEffectUtils::ApplyPicMask(gameObject(), vh);
  if (flipLR_) TEffectUtils::AddFlipLR(rectTransform(), vh);
  if (flipBT_) TEffectUtils::AddFlipBT(rectTransform(), vh);
}

}  // namespace redoubt
