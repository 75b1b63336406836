// The per-frame clock step of every animation component, inline for the callers that run it every
// frame (TrunkAnimation::Update, the tweens' Update).
#pragma once

#include <algorithm>

#include "animation/AnimationTool.h"
#include "animation/TrunkAnimation.h"
#include "engine/Engine.h"

namespace redoubt {

inline bool TrunkAnimation::AdvanceClock(float& step) {
  if (isReceivePause && AnimationTool::isPaused) return false;
  if (!time_) [[unlikely]]
    time_ = &engine::Engine::Current().time();
  double s;
  if (AnimationTool::isRealTime) [[likely]]
    s = unScaleTimeScale ? time_->unscaledDeltaTime : time_->deltaTime;
  else
    s = AnimationTool::isFixedUnRealTime ? std::min(static_cast<double>(gap), time_->deltaTime) : gap;
  if (isReceiveTimeScale) s *= AnimationTool::timeScale;
  step = static_cast<float>(s);
  if (waits_) [[unlikely]]
    for (float& remaining : waits_->remaining) remaining -= step;
  return true;
}

}  // namespace redoubt
