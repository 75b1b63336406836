// The shared-material controller every kit graphic owns: it acquires the shared material that
// matches the graphic's needs (alpha texture, pixel mask above it, main texture, grey mode, SDF,
// self mask), releases it before every change of those needs and acquires again, and tells the
// graphic through UpdateMatEvent when the material changed.
//
// A plain member of its graphic, which forwards its lifecycle (created, enabled, disabled, parent
// changed, destroyed). At run time a disabled graphic keeps its material; only destruction
// releases it. Frame loop only.
#pragma once

#include <functional>
#include <memory>

#include "engine/Texture2D.h"
#include "engine/Weak.h"
#include "engine/ui/Graphic.h"
#include "ui/text/GUIMaterialData.h"
#include "ui/text/IPixelMask.h"

namespace redoubt {

class TGUIController {
 public:
  explicit TGUIController(engine::Graphic* owner) : obj(owner) {}
  TGUIController(const TGUIController&) = delete;
  TGUIController& operator=(const TGUIController&) = delete;

  std::shared_ptr<GUIMaterialData> specialMaterial;  // none: the graphic uses its kind's default
  engine::Weak<IPixelMask> mask;
  std::shared_ptr<engine::Texture2D> _mainTex;
  std::function<void()> UpdateMatEvent;
  bool isNeedCheckOnEnable = true;
  engine::Graphic* obj;
  std::shared_ptr<engine::Texture2D> alphaTex;
  std::shared_ptr<engine::Texture2D> selfMaskTex;
  int gray = -1;
  bool isSDF = false;

  void AddMaterial();
  void RemoveMaterail();
  void ChangeGray(int g);
  void SetSDF(bool v);
  // Takes effect at the next re-acquisition.
  void ChangeSelfMask(std::shared_ptr<engine::Texture2D> value) { selfMaskTex = std::move(value); }
  void ChangeAlphaTex(std::shared_ptr<engine::Texture2D> value, const std::shared_ptr<engine::Texture2D>& oldValue);
  void UpdateParent();

  void OnOwnerCreated(std::shared_ptr<engine::Texture2D> ownerAlphaTex);
  void OnOwnerEnabled();
  void OnOwnerDisabled() {}  // the game keeps the material of a disabled graphic
  void OnOwnerParentChanged();
  void OnOwnerDestroyed() { RemoveMaterail(); }

 private:
  engine::GameObject* owner() const { return obj ? obj->gameObject() : nullptr; }
};

}  // namespace redoubt
