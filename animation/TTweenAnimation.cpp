/*
 * Runs the tween's clock and decides what happens when it reaches an end: turn, repeat, loop or
 * finish. Play resets the clock through TweenLoadFrame and shows the first value; the first Update
 * then registers the tween with the TweenRunner. Steps between the ends go through Move, the
 * others through AdvanceAtEnds. Methods here that change the clock or curve call SettingsChanged
 * first.
 */
#include "animation/TTweenAnimation.h"

#include "animation/TweenStep.h"
#include "animation/TweenRunner.h"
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

TTweenAnimation::~TTweenAnimation() {
  // The runner refers to this tween by pointer, so it must let go before the memory does.
  if (runner_) runner_->Remove(this);
}

const std::shared_ptr<engine::AnimationCurve>& TTweenAnimation::animationCurve() {
  // The caller may edit the curve it gets, so it receives a copy and the shared default stays
  // unchanged.
  if (usesDefault_) SetAnimationCurve(std::make_shared<engine::AnimationCurve>(SharedDefault()));
  return curve_;
}

void TTweenAnimation::SetAnimationCurve(std::shared_ptr<engine::AnimationCurve> curve) {
  SettingsChanged();
  curve_ = std::move(curve);
  // A raw pointer into `curve_`, so the two must change together; null makes Curve return its
  // input.
  evaluated_ = curve_.get();
  usesDefault_ = false;
}

void TTweenAnimation::TweenLoadFrame() {
  SettingsChanged();
  fps = 1;
  length_ = duration + delay;
  isLoadedFrames = true;
  isPingPong = false;
  mClock = isClock;
}

void TTweenAnimation::Play(float frame) {
  SettingsChanged();
  TweenLoadFrame();
  fframe = isClock ? frame : length_;
  PlayIntervarl();
  isPlaying = true;
  // The delay yields no curve position, so the starting value is applied here to be visible while
  // waiting.
  if (delay > 0) TweenPlayIntervarl(Curve(mClock ? 0.0f : 1.0f));
  if (duration <= 0 && delay <= 0 && !isLoop) {
    // Nothing to move through ("hide at once"): end now. A ping-pong ends where it started.
    bool endsForward = (tweenType == TweenPlayType::PingPong) ? !mClock : mClock;
    mClock = endsForward;
    Finish(endsForward ? length_ : 0);
  }
}

void TTweenAnimation::PlayIntervarl() { Show(); }

void TTweenAnimation::Finish(float at) {
  SettingsChanged();
  fframe = at;
  PlayIntervarl();
  isPlaying = false;
  // Comes last because the callback may destroy this component; `isPlaying` is already false, so
  // it may also start a new play.
  Notify(finishedCallBack);
}

void TTweenAnimation::Update() {
  engine::Component::Update();  // off the engine's per-frame list for good
  TweenRunner::Current().Add(this);
}

void TTweenAnimation::Advance(float deltaTime) {
  SettingsChanged();  // a step taken outside the runner's pass
  if (!isPlaying) return;
  if (Between()) [[likely]]
    return Move(deltaTime);
  AdvanceAtEnds(deltaTime);
}

void TTweenAnimation::AdvanceAtEnds(float deltaTime) {
  bool turns = tweenType == TweenPlayType::PingPong && !isPingPong;
  if (mClock && fframe >= length_) {
    if (turns) {
      fframe = length_;
      mClock = false;
      if (!isLoop) isPingPong = true;
    } else if (!isLoop && repeatCout <= 0) {
      return Finish(length_);
    } else {
      // Subtracting keeps the overshoot: with a length of 2, a position of 2.1 continues at 0.1.
      fframe -= length_;
      if (!isLoop) --repeatCout;
    }
  }
  // Worked out again, since the block above may just have used up the single turn.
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
  // Moves after showing, so the position set by Play or a wrap is drawn before time is added.
  fframe += (mClock ? fps : -fps) * deltaTime;
}

void TTweenAnimation::OnEnable() {
  FrameAnimation::OnEnable();
  if (startValue >= 0) {
    SettingsChanged();
    fframe = startValue;
    TweenPlayIntervarl(Curve(startValue));
  }
}

void TTweenAnimation::OnDestroy() {
  FrameAnimation::OnDestroy();
  SetAnimationCurve(nullptr);
}

}  // namespace redoubt
