/*
 * Picks the material a raw image draws with, the assigned one before the shared one, and applies
 * the self mask after the base mesh fill.
 */
#include "ui/widgets/TRawImage.h"

#include "ui/text/TEffectUtils.h"

namespace redoubt {

std::shared_ptr<engine::Material> TRawImage::material() const {
  return assignedMaterial() ? assignedMaterial() : SharedOrDefault();
}

void TRawImage::Awake() {
  ctrl.ChangeSelfMask(selfMask);
  ctrl.OnOwnerCreated(_alphaTex);
}

void TRawImage::OnPopulateMesh(engine::MeshBuilder& vh) {
  RawImage::OnPopulateMesh(vh);
  if (selfMask) TEffectUtils::ApplyPicMask(gameObject(), vh);
}

}  // namespace redoubt
