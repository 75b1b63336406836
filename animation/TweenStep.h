// A tween's per-frame steady path, inline for the two callers that run it every frame
// (TweenRunner's pass and TTweenAnimation::Advance).
#pragma once

#include "animation/TTweenAnimation.h"
#include "animation/TrunkAnimationClock.h"

namespace redoubt {

// The curve position a tween shows at clock `at` (false during the delay). Forward: nothing during
// the delay, then (at − delay) / duration. Backward: nothing while length − at is within the delay,
// then at / duration. With no duration the movement is a jump to the direction's end. Neighbouring
// tweens run in different directions, which a branch would guess wrong half the time, and the
// compiler turns `?:` on the direction into branches: the selects are products with the direction
// as 1 or 0 (exact, as one term is the value and the other a zero).
[[gnu::always_inline]] inline bool TweenCurvePosition(float at, float forward, float length, float delay,
                                                      float duration, float& t) {
  float waited = forward * at + (1 - forward) * (length - at);
  if (waited < delay) return false;
  t = duration > 0 ? (at - forward * delay) / duration : forward;
  return true;
}

// The clock after one step of `step` seconds in the direction `forward` (1 or 0).
[[gnu::always_inline]] inline float TweenClockAfter(float at, float forward, float fps, float step) {
  return at + (2 * forward - 1) * fps * step;
}

[[gnu::always_inline]] inline bool TTweenAnimation::Position(float& t) const {
  return TweenCurvePosition(fframe, Forward(), length_, delay, duration, t);
}

[[gnu::always_inline]] inline void TTweenAnimation::Show() {
  if (float t; Position(t)) TweenPlayIntervarl(Curve(t));
}

// Between the ends with nothing to call back.
[[gnu::always_inline]] inline bool TTweenAnimation::Between() const {
  return fframe > 0 && fframe < length_ && !intervalCallBack;
}

[[gnu::always_inline]] inline void TTweenAnimation::MoveClock(float deltaTime) {
  fframe = TweenClockAfter(fframe, Forward(), fps, deltaTime);
}

// The value, then the clock moves on.
[[gnu::always_inline]] inline void TTweenAnimation::Move(float deltaTime) {
  Show();
  MoveClock(deltaTime);
}

[[gnu::always_inline]] inline void TTweenAnimation::Step(const FrameSteps& frame) {
  float step;
  if (!AdvanceClock(frame, step) || !isPlaying) return;
  if (Between()) [[likely]]
    return Move(step);
  AdvanceAtEnds(step);
}

}  // namespace redoubt
