// Shakes its camera's viewport for a moment after it is enabled: `shakeFps` jumps a second for
// `setShakeTime` seconds, each offsetting the viewport by shakeDelta·(shakeLevel·r − 1) on both axes
// (r uniform in 0..1), then disables itself. The camera's own viewport is remembered when enabled and
// restored when disabled. Host only.
#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Weak.h"

namespace redoubt {

class CameraShake : public engine::Component {
  REDOUBT_HOST_CLASS(CameraShake, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}

  float shakeLevel = 3;
  float setShakeTime = 0.5f;
  float shakeFps = 45;
  float shakeDelta = 0.005f;

  bool shaking() const { return shaking_; }

  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  bool shaking_ = false;
  float fps_ = 45, shakeTime_ = 0, frameTime_ = 0;
  engine::Weak<engine::Camera> camera_;
  engine::Rect ownViewport_{0, 0, 1, 1};
};

}  // namespace redoubt
