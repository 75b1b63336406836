#include "animation/TTweenAnimation.h"

#include "animation/TrunkAnimationClock.h"
#include "engine/Application.h"

namespace redoubt {
namespace {

// Never changed: tweens that keep the default evaluate it until their curve is asked for.
const engine::AnimationCurve& SharedDefault() {
  static const engine::AnimationCurve curve = engine::AnimationCurve::DefaultTween();
  return curve;
}

}  // namespace

TTweenAnimation::TTweenAnimation() : evaluated_(&SharedDefault()) {}

const std::shared_ptr<engine::AnimationCurve>& TTweenAnimation::animationCurve() {
  if (usesDefault_) SetAnimationCurve(std::make_shared<engine::AnimationCurve>(SharedDefault()));
  return curve_;
}

void TTweenAnimation::SetAnimationCurve(std::shared_ptr<engine::AnimationCurve> curve) {
  curve_ = std::move(curve);
  evaluated_ = curve_.get();
  usesDefault_ = false;
}

void TTweenAnimation::TweenLoadFrame() {
  fps = 1;
  length_ = duration + delay;
  isLoadedFrames = true;
  isPingPong = false;
  mClock = isClock;
}

void TTweenAnimation::Play(float frame) {
  TweenLoadFrame();
  fframe = isClock ? frame : length_;
  PlayIntervarl();
  isPlaying = true;
  if (delay > 0) TweenPlayIntervarl(Curve(mClock ? 0.0f : 1.0f));
  if (duration <= 0 && delay <= 0 && !isLoop) {
    // Nothing to move through ("hide at once"): end now. A ping-pong ends where it started.
    bool endsForward = (tweenType == TweenPlayType::PingPong) ? !mClock : mClock;
    mClock = endsForward;
    Finish(endsForward ? length_ : 0);
  }
}

// Inlined into the per-frame path as well.
[[gnu::always_inline]] inline void TTweenAnimation::Show() {
  // Forward: nothing during the delay, then curve((fframe − delay) / duration). Backward: nothing
  // while length − fframe is within the delay, then curve(fframe / duration). Written as selects
  // rather than branches: neighbouring tweens run in different directions, which a branch would
  // guess wrong half the time. With no duration the movement is a jump to the direction's end.
  float waited = mClock ? fframe : length_ - fframe;
  if (waited < delay) return;
  float from = mClock ? delay : 0.0f;
  float t = duration > 0 ? (fframe - from) / duration : (mClock ? 1.0f : 0.0f);
  TweenPlayIntervarl(Curve(t));
}

void TTweenAnimation::PlayIntervarl() { Show(); }

void TTweenAnimation::Finish(float at) {
  fframe = at;
  PlayIntervarl();
  isPlaying = false;
  Notify(finishedCallBack);
}

void TTweenAnimation::Update() {
  if (float step; AdvanceClock(step)) Advance(step);
}

void TTweenAnimation::Advance(float deltaTime) {
  if (!isPlaying) return;
  if (fframe > 0 && fframe < length_ && !intervalCallBack) [[likely]] {
    // Between the ends with nothing to call: the value, then the clock moves on.
    Show();
    fframe += (mClock ? fps : -fps) * deltaTime;
    return;
  }
  bool turns = tweenType == TweenPlayType::PingPong && !isPingPong;
  if (mClock && fframe >= length_) {
    if (turns) {
      fframe = length_;
      mClock = false;
      if (!isLoop) isPingPong = true;
    } else if (!isLoop && repeatCout <= 0) {
      return Finish(length_);
    } else {
      fframe -= length_;
      if (!isLoop) --repeatCout;
    }
  }
  turns = tweenType == TweenPlayType::PingPong && !isPingPong;
  if (!mClock && fframe <= 0) {
    if (turns) {
      fframe = 0;
      mClock = true;
      if (!isLoop) isPingPong = true;
    } else if (!isLoop && repeatCout <= 0) {
      return Finish(0);
    } else {
      fframe += length_;
      if (!isLoop) --repeatCout;
    }
  }
  if (intervalCallBack && !Notify(intervalCallBack)) return;
  PlayIntervarl();
  fframe += (mClock ? fps : -fps) * deltaTime;
}

void TTweenAnimation::OnEnable() {
  FrameAnimation::OnEnable();
  if (startValue >= 0) {
    fframe = startValue;
    TweenPlayIntervarl(Curve(startValue));
  }
}

void TTweenAnimation::OnDestroy() {
  FrameAnimation::OnDestroy();
  SetAnimationCurve(nullptr);
}

}  // namespace redoubt
