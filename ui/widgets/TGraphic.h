// Bare kit graphics that draw nothing themselves:
//   TGraphic       a texture and the shared-material controller (what other parts draw through it)
//   TEmptyGraphic  invisible; only a target for pointer events (scripts see it as TSwipGraphic's base)
//   TSwipGraphic   an empty graphic that turns a drag into a swipe direction
#pragma once

#include <functional>
#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/input/PointerEventData.h"
#include "ui/text/KitGraphic.h"

namespace redoubt {

class TGraphic : public KitGraphic<engine::Graphic> {
  REDOUBT_HOST_CLASS(TGraphic, engine::Graphic)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::texture, &Self::SetTexture>("texture");
  }

  std::shared_ptr<engine::Texture2D> _texture;

  const std::shared_ptr<engine::Texture2D>& texture() const { return _texture; }
  void SetTexture(std::shared_ptr<engine::Texture2D> t);
  void ChangeGray(int gray) { ctrl.ChangeGray(gray); }

  std::shared_ptr<engine::Texture2D> mainTexture() const override;
  // Assigned materials are ignored: the shared one, else the kit's default.
  std::shared_ptr<engine::Material> material() const override { return SharedOrDefault(); }

  void Awake() override { ctrl.OnOwnerCreated(_alphaTex); }

 protected:
  void OnPopulateMesh(engine::MeshBuilder&) override {}
};

class TEmptyGraphic : public engine::Graphic {
  REDOUBT_CLASS(TEmptyGraphic, engine::Graphic)
 public:
  template <class D>
  static void Declare(D&) {}

 protected:
  void OnPopulateMesh(engine::MeshBuilder&) override {}
  void UpdateGeometry() override {}
  void UpdateMaterial() override {}
};

// A drag handler of the event system: the drag's begin and end positions decide the swipe.
class TSwipGraphic : public TEmptyGraphic,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
  REDOUBT_CLASS(TSwipGraphic, TEmptyGraphic)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::OnBeginDrag>("OnBeginDrag");
    d.template method<&Self::OnDrag>("OnDrag");
    d.template method<&Self::OnEndDrag>("OnEndDrag");
    d.template field<&Self::direction>("direction");
    d.template field<&Self::sensity>("sensity");
    d.template property<nullptr, &Self::SetSwipAction>("swipAction");
  }

  int direction = 0;     // 0 horizontal, 1 vertical
  float sensity = 10;    // a swipe must cover more than 1 / sensity of the screen
  std::function<void(engine::Vector2)> swipAction;
  engine::Vector2 lastPos;

  void SetSwipAction(std::function<void(engine::Vector2)> f) { swipAction = std::move(f); }
  void OnBeginDrag(engine::PointerEventData& e) override { lastPos = e.position; }
  void OnDrag(engine::PointerEventData&) override {}
  void OnEndDrag(engine::PointerEventData& e) override;
};

}  // namespace redoubt
