/*
 * Keeps a sprite image's alpha-split texture in step with its sprite and edits the mesh after each
 * fill. The flip setters only mark the vertices dirty; the mirroring itself happens in
 * ApplyEffects, once the base class has filled the mesh.
 */
#include "ui/widgets/TXImage.h"

#include "ui/text/TEffectUtils.h"

namespace redoubt {

void TXImage::SetSprite(std::shared_ptr<engine::Sprite> s) {
  // Read before std::move empties s. A null sprite gives a null alpha, which replaces the previous
  // sprite's texture.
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

std::shared_ptr<engine::Material> TXImage::material() const {
  return assignedMaterial() ? assignedMaterial() : SharedOrDefault();
}

void TXImage::Awake() {
  ctrl.ChangeSelfMask(selfMask);
  if (sprite()) _alphaTex = sprite()->associatedAlphaSplitTexture();
  ctrl.OnOwnerCreated(_alphaTex);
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
