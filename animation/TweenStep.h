// A tween's per-frame steady path, inline for the two callers that run it every frame
// (TweenRunner's pass and TTweenAnimation::Advance).
#pragma once

#include "animation/TTweenAnimation.h"
#include "animation/TrunkAnimationClock.h"

namespace redoubt {

[[gnu::always_inline]] inline bool TTweenAnimation::Position(float& t) const {
  // Forward: nothing during the delay, then curve((fframe − delay) / duration). Backward: nothing
  // while length − fframe is within the delay, then curve(fframe / duration). With no duration the
  // movement is a jump to the direction's end. Neighbouring tweens run in different directions,
  // which a branch would guess wrong half the time, and the compiler turns `?:` on the direction
  // into branches: the selects are products with the direction as 1 or 0 (exact, as one term is
  // the value and the other a zero).
  const float forward = Forward();
  float waited = forward * fframe + (1 - forward) * (length_ - fframe);
  if (waited < delay) return false;
  t = duration > 0 ? (fframe - forward * delay) / duration : forward;
  return true;
}

[[gnu::always_inline]] inline void TTweenAnimation::Show() {
  if (float t; Position(t)) TweenPlayIntervarl(Curve(t));
}

// Between the ends with nothing to call back.
[[gnu::always_inline]] inline bool TTweenAnimation::Between() const {
  return fframe > 0 && fframe < length_ && !intervalCallBack;
}

[[gnu::always_inline]] inline void TTweenAnimation::MoveClock(float deltaTime) {
  fframe += (2 * Forward() - 1) * fps * deltaTime;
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
