/*
 * Keeps one graphic's hold on a shared material in step with what the graphic needs. The changes
 * made here run release, assign, acquire, so the old acquisition is given back and the old mask is
 * still set when RemoveMat is called on it. The search for a mask runs when the owner is enabled
 * or gets a new parent, and is put off while the owner is inactive.
 */
#include "ui/text/TGUIController.h"

#include "engine/GameObject.h"
#include "ui/text/TEffectUtils.h"

namespace redoubt {

void TGUIController::AddMaterial() {
  auto md = TEffectUtils::GetGraphicMaterial(owner(), alphaTex, mask.get(), gray, _mainTex, isSDF, selfMaskTex);
  if (md != specialMaterial) {
    specialMaterial = md;
    if (UpdateMatEvent) UpdateMatEvent();
  }
  if (IPixelMask* m = mask.get()) m->HandleMat(md.get());
}

void TGUIController::RemoveMaterail() {
  TEffectUtils::ClearMaterial(owner(), specialMaterial);
  if (IPixelMask* m = mask.get()) m->RemoveMat(specialMaterial.get());
  specialMaterial.reset();
}

void TGUIController::ChangeGray(int g) {
  if (g == gray) return;
  RemoveMaterail();
  gray = g;
  AddMaterial();
}

void TGUIController::SetSDF(bool v) {
  if (v == isSDF) return;
  RemoveMaterail();
  isSDF = v;
  AddMaterial();
}

void TGUIController::ChangeAlphaTex(std::shared_ptr<engine::Texture2D> value,
                                    const std::shared_ptr<engine::Texture2D>& oldValue) {
  // Two empty textures pass this test, which is how OnOwnerCreated(nullptr) gets its first
  // acquisition.
  if (value == oldValue && oldValue) return;
  RemoveMaterail();
  alphaTex = std::move(value);
  AddMaterial();
}

void TGUIController::UpdateParent() {
  engine::GameObject* o = owner();
  if (!o || !o->transform()->parent()) return;  // a graphic without a parent keeps its mask
  IPixelMask* found = nullptr;
  // The nearest active ancestor with a mask wins; if there is none, the mask is cleared below.
  for (engine::Transform* t = o->transform()->parent(); t && !found; t = t->parent()) {
    if (!t->gameObject()->activeInHierarchy()) continue;
    found = t->gameObject()->GetComponent<IPixelMask>();
  }
  // An unchanged mask must not reach the release, which would destroy the material if this graphic
  // were its last user.
  if (found == mask.get()) return;
  RemoveMaterail();
  mask = found;
  AddMaterial();
}

void TGUIController::OnOwnerCreated(std::shared_ptr<engine::Texture2D> ownerAlphaTex) {
  ChangeAlphaTex(std::move(ownerAlphaTex), nullptr);  // so the material is always acquired once
  isNeedCheckOnEnable = true;
}

void TGUIController::OnOwnerEnabled() {
  if (isNeedCheckOnEnable) UpdateParent();
  isNeedCheckOnEnable = false;
}

void TGUIController::OnOwnerParentChanged() {
  engine::GameObject* o = owner();
  if (o && o->activeInHierarchy()) UpdateParent();
  else isNeedCheckOnEnable = true;
}

}  // namespace redoubt
