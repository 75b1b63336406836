/*
 * Awake records the start time and the renderer's material; Update computes the offset from total
 * elapsed time, so uneven frames add no drift.
 */
#include "animation/UVAnimation.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace redoubt {

void UVAnimation::Awake() {
  startTime_ = engine::Time::time();
  if (auto* r = gameObject()->GetComponent<engine::Renderer>()) material_ = r->material();
}

void UVAnimation::Update() {
  if (!material_) return;
  auto elapsed = static_cast<float>(engine::Time::time() - startTime_);
  material_->SetTextureOffset(property, {elapsed * uSpeed, elapsed * vSpeed});
}

}  // namespace redoubt
