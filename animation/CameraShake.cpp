/*
 * Offsets a camera's viewport at random for a limited time, with OnEnable starting the run and
 * OnDisable restoring the viewport.
 */
#include "animation/CameraShake.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Application.h"

namespace redoubt {

void CameraShake::OnEnable() {
  shaking_ = true;
  camera_ = gameObject()->GetComponent<engine::Camera>();
  if (camera_) ownViewport_ = camera_->rect();
  fps_ = shakeFps;
  shakeTime_ = setShakeTime;
  // 0.03 already exceeds 1/45, so at the default rate the first jump comes without delay.
  frameTime_ = 0.03f;
  shakeDelta = 0.005f;
}

void CameraShake::Update() {
  if (!shaking_ || shakeTime_ <= 0) return;
  float dt = static_cast<float>(engine::Time::deltaTime());
  shakeTime_ -= dt;
  if (shakeTime_ <= 0) {
    SetEnabled(false);
    return;
  }
  frameTime_ += dt;
  if (1 / fps_ < frameTime_) {
    frameTime_ = 0;
    if (camera_) {
      float r1 = engine::Random::value(), r2 = engine::Random::value();
      // With level 3 and delta 0.005 the offset runs from -0.005 to 0.01.
      camera_->SetRect({ownViewport_.x + shakeDelta * (shakeLevel * r1 - 1),
                        ownViewport_.y + shakeDelta * (shakeLevel * r2 - 1), ownViewport_.width, ownViewport_.height});
    }
  }
}

void CameraShake::OnDisable() {
  if (camera_) camera_->SetRect(ownViewport_);
  shaking_ = false;
}

}  // namespace redoubt
