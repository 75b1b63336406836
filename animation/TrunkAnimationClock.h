// The per-frame clock step of every animation component, inline for the callers that run it every
// frame (TrunkAnimation::Update, the tweens' pass).
#pragma once

#include <algorithm>

#include "animation/AnimationTool.h"
#include "animation/TrunkAnimation.h"
#include "engine/Engine.h"

namespace redoubt {

inline double TrunkAnimation::RawStep(const engine::TimeState& time) const {
  if (AnimationTool::isRealTime) [[likely]]
    return unScaleTimeScale ? time.unscaledDeltaTime : time.deltaTime;
  // With a gap of 0.017, a 0.010 s frame steps 0.010 under isFixedUnRealTime and a 0.050 s frame
  // steps 0.017.
  return AnimationTool::isFixedUnRealTime ? std::min(static_cast<double>(gap), time.deltaTime) : gap;
}

inline float TrunkAnimation::ScaledStep(double step) const {
  if (isReceiveTimeScale) step *= AnimationTool::timeScale;
  return static_cast<float>(step);
}

inline bool TrunkAnimation::AdvanceClock(float& step) {
  // A false return leaves `step` unwritten and the timers where they were, so callers read it only
  // after true.
  if (isReceivePause && AnimationTool::isPaused) return false;
  if (!time_) [[unlikely]]
    time_ = &engine::Engine::Current().time();
  step = ScaledStep(RawStep(*time_));
  StepWaits(step);
  return true;
}

inline void TrunkAnimation::StepWaits(float step) {
  // A timer may pass below zero: 0.05 under steps of 0.02 goes 0.03, 0.01, -0.01, and its task
  // ends in the third frame and removes it.
  if (waits_) [[unlikely]]
    for (float& remaining : waits_->remaining) remaining -= step;
}

// With deltaTime 0.02, unscaledDeltaTime 0.04 and a time scale of 0.5, the table is {{0.02, 0.01},
// {0.04, 0.02}}.
inline TrunkAnimation::FrameSteps TrunkAnimation::FrameSteps::Of(const engine::TimeState& time) {
  FrameSteps frame{&time, AnimationTool::isPaused, AnimationTool::isRealTime, {}};
  for (int unscaled = 0; unscaled < 2; ++unscaled)
    for (int receives = 0; receives < 2; ++receives) {
      double s = unscaled ? time.unscaledDeltaTime : time.deltaTime;
      if (receives) s *= AnimationTool::timeScale;
      frame.steps[unscaled][receives] = static_cast<float>(s);
    }
  return frame;
}

inline bool TrunkAnimation::ClockStep(const FrameSteps& frame, float& step) const {
  if (isReceivePause && frame.paused) return false;
  // The table holds real-time steps only; the fixed step depends on each component's own gap, so
  // it is worked out here.
  step = frame.realTime ? frame.steps[unScaleTimeScale][isReceiveTimeScale] : ScaledStep(RawStep(*frame.time));
  return true;
}

inline bool TrunkAnimation::AdvanceClock(const FrameSteps& frame, float& step) {
  if (!ClockStep(frame, step)) return false;
  StepWaits(step);
  return true;
}

}  // namespace redoubt
