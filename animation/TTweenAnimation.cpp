#include "animation/TTweenAnimation.h"

#include "engine/Application.h"

namespace redoubt {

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

void TTweenAnimation::PlayIntervarl() {
  // With no duration the movement is a jump to the end value of the direction.
  if (mClock) {
    if (fframe < delay) return;
    TweenPlayIntervarl(Curve(duration > 0 ? (fframe - delay) / duration : 1.0f));
  } else {
    if (length_ - fframe < delay) return;
    TweenPlayIntervarl(Curve(duration > 0 ? fframe / duration : 0.0f));
  }
}

void TTweenAnimation::Finish(float at) {
  fframe = at;
  PlayIntervarl();
  isPlaying = false;
  Notify(finishedCallBack);
}

void TTweenAnimation::Advance(float deltaTime) {
  if (!isPlaying) return;
  if (fframe > 0 && fframe < length_ && !intervalCallBack) [[likely]] {
    // Between the ends with nothing to call: the value, then the clock moves on.
    PlayIntervarl();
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
  animationCurve.reset();
}

}  // namespace redoubt
