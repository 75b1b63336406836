// Scrolls a texture of its renderer's own material at a constant speed: offset = elapsed game time ×
// (uSpeed, vSpeed) since the component was created.
#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Renderer.h"
#include "engine/Weak.h"

namespace redoubt {

class UVAnimation : public engine::Component {
  REDOUBT_CLASS(UVAnimation, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::uSpeed>("uSpeed");
    d.template field<&Self::vSpeed>("vSpeed");
    d.template field<&Self::property>("property");
  }

  float uSpeed = 0, vSpeed = 0;
  std::string property = "_MainTex";

  void Awake() override;
  void Update() override;

 private:
  double startTime_ = 0;
  std::shared_ptr<engine::Material> material_;
};

}  // namespace redoubt
