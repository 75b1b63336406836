// Taps on 3-D models, on a camera: when the primary button goes down this frame away from any UI
// graphic, a ray from the camera through the pointer (up to 1000 units) finds the nearest collider,
// and onClick gets its object. With fingers down it counts only for exactly one finger that has just
// begun with a tap count of 1.
#pragma once

#include <functional>
#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/input/PointerEventData.h"

namespace redoubt {

class ModelClickHandler : public engine::Component {
  REDOUBT_CLASS(ModelClickHandler, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<nullptr, &Self::SetOnClick>("onClick");
    d.template property<&Self::camera, nullptr>("_camera");
  }
  void SetOnClick(std::function<void(engine::GameObject*)> f) { onClick_ = std::move(f); }
  engine::Camera* camera() const { return camera_.get(); }
  void Awake() override;
  void Update() override;

 private:
  std::function<void(engine::GameObject*)> onClick_;
  engine::Weak<engine::Camera> camera_;
  std::vector<engine::RaycastResult> ui_;
};

}  // namespace redoubt
