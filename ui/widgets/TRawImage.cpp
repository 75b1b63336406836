#include "ui/widgets/TRawImage.h"

#include "ui/text/TEffectUtils.h"

namespace redoubt {

TRawImage::TRawImage() { ctrl.UpdateMatEvent = [this] { SetMaterialDirty(); }; }

void TRawImage::SetAlphaTex(std::shared_ptr<engine::Texture2D> value) {
  ctrl.ChangeAlphaTex(value, _alphaTex);
  _alphaTex = std::move(value);
}

std::shared_ptr<engine::Material> TRawImage::material() const {
  if (assignedMaterial()) return assignedMaterial();
  if (ctrl.specialMaterial) return ctrl.specialMaterial->mat;
  return defaultMaterial();
}

std::shared_ptr<engine::Material> TRawImage::defaultMaterial() const { return TEffectUtils::DefaultGraphicMaterial(); }

void TRawImage::Awake() {
  ctrl.ChangeSelfMask(selfMask);
  ctrl.OnOwnerCreated(_alphaTex);
}

void TRawImage::OnEnable() {
  RawImage::OnEnable();
  ctrl.OnOwnerEnabled();
}

void TRawImage::OnDisable() {
  RawImage::OnDisable();
  ctrl.OnOwnerDisabled();
}

void TRawImage::OnTransformParentChanged() {
  RawImage::OnTransformParentChanged();
  ctrl.OnOwnerParentChanged();
}

void TRawImage::OnDestroy() {
  RawImage::OnDestroy();
  ctrl.OnOwnerDestroyed();
}

void TRawImage::OnPopulateMesh(engine::MeshBuilder& vh) {
  RawImage::OnPopulateMesh(vh);
  if (selfMask) TEffectUtils::ApplyPicMask(gameObject(), vh);
}

}  // namespace redoubt
