// The shared-material controller wired into one of the engine's graphics: the material-changed
// callback, the alpha texture, the shared-or-default material and the lifecycle forwarded to the
// controller after the engine's own handling. The kit's text (here) and its images and bare graphic
// (ui/widgets/) build on it.
#pragma once

#include <memory>

#include "engine/Texture2D.h"
#include "ui/text/TEffectUtils.h"
#include "ui/text/TGUIController.h"

namespace redoubt {

template <class Base>
class KitGraphic : public Base {
 public:
  KitGraphic() { ctrl.UpdateMatEvent = [this] { this->SetMaterialDirty(); }; }

  TGUIController ctrl{this};
  std::shared_ptr<engine::Texture2D> _alphaTex;

  const std::shared_ptr<engine::Texture2D>& alphaTex() const { return _alphaTex; }
  void SetAlphaTex(std::shared_ptr<engine::Texture2D> value) {
    ctrl.ChangeAlphaTex(value, _alphaTex);
    _alphaTex = std::move(value);
  }

  std::shared_ptr<engine::Material> defaultMaterial() const override { return TEffectUtils::DefaultGraphicMaterial(); }

  void OnEnable() override {
    Base::OnEnable();
    ctrl.OnOwnerEnabled();
  }
  void OnDisable() override {
    Base::OnDisable();
    ctrl.OnOwnerDisabled();
  }
  void OnTransformParentChanged() override {
    Base::OnTransformParentChanged();
    ctrl.OnOwnerParentChanged();
  }
  void OnDestroy() override {
    Base::OnDestroy();
    ctrl.OnOwnerDestroyed();
  }

 protected:
  // The controller's shared material, else the kit's default.
  std::shared_ptr<engine::Material> SharedOrDefault() const {
    return ctrl.specialMaterial ? ctrl.specialMaterial->mat : defaultMaterial();
  }
};

}  // namespace redoubt
