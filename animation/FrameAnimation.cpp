/*
 * Advances a fractional frame position over time and lets PlayIntervarl display it. Frames load on
 * first need, and OnUpdate handles the ends, repeats and callbacks before it shows the position
 * and moves it on.
 */
#include "animation/FrameAnimation.h"

#include <cmath>

#include "engine/Weak.h"

namespace redoubt {

void FrameAnimation::LoadFrames() {
  if (isLoadedFrames || isLoading) return;
  // Both flags are set before LoadFrame, so a nested call, such as through length(), returns at
  // once.
  isLoadedFrames = isLoading = true;
  LoadFrame();
  isLoading = false;
}

float FrameAnimation::length() {
  LoadFrames();
  return length_;
}

void FrameAnimation::Play(float frame) {
  isLoading = false;  // a load that never finished must not keep the frames away
  LoadFrames();
  if (length_ <= 0) return;
  // Backward play mirrors the start: with length 10, frame 0 becomes 9.
  if (!isClock) frame = length_ - frame - 1;
  isPlaying = true;
  fframe = std::fmod(frame, length_);
  // A gap of one makes the interval callback fire on the first update.
  prevIntFrame = fframe - 1;
  PlayIntervarl();
}

void FrameAnimation::Stop(float frame) {
  SettingsChanged();
  isPlaying = false;
  fframe = frame;
  ShowFrame(frame);
}

void FrameAnimation::ShowFrame(float frame) {
  SettingsChanged();
  LoadFrames();
  fframe = frame;
  PlayIntervarl();
}

engine::FrameTask FrameAnimation::YieldPlay(float frame) {
  engine::Weak<FrameAnimation> self(this);
  Play(frame);
  while (self && self->isPlaying) co_await engine::EndOfFrame{};
}

bool FrameAnimation::Notify(const Callback& cb) {
  if (!cb) return true;
  engine::Weak<FrameAnimation> self(this);
  Callback call = cb;  // the callback may replace itself
  call(this);
  return self.get() != nullptr;
}

void FrameAnimation::OnUpdate(float deltaTime) {
  if (!isPlaying) return;
  LoadFrames();
  if (isClock && fframe >= length_) {
    if (!isLoop && repeatCout <= 0) {
      Stop(std::trunc(length_) - 1);
      // The callback runs after Stop, so it may start the animation again.
      Notify(finishedCallBack);
      return;
    }
    // Wrap however many times the position passed the end, as one repeat.
    float wraps = length_ > 0 ? std::floor(fframe / length_) : 0;
    // With length 10, position 23 wraps to 3 and uses one repeat; prevIntFrame shifts equally to
    // keep the gap.
    fframe -= wraps * length_;
    prevIntFrame -= wraps * length_;
    // Catches a position that rounding left at the end.
    while (length_ > 0 && fframe >= length_) {
      fframe -= length_;
      prevIntFrame -= length_;
    }
    if (!isLoop) --repeatCout;
  }
  if (!isClock && fframe < 0) {
    if (!isLoop && repeatCout <= 0) {
      Stop(0);
      Notify(finishedCallBack);
      return;
    }
    // Position -0.5 with length 10 gives one wrap, to 9.5.
    float wraps = length_ > 0 ? std::ceil(-fframe / length_) : 0;
    fframe += wraps * length_;
    prevIntFrame += wraps * length_;
    while (length_ > 0 && fframe < 0) {
      fframe += length_;
      prevIntFrame += length_;
    }
    if (!isLoop) --repeatCout;
  }
  if (intervalCallBack && std::fabs(fframe - prevIntFrame) >= 1) {
    // The callback may have destroyed this object, so no member may be touched after a false
    // result.
    if (!Notify(intervalCallBack)) return;
    prevIntFrame = std::trunc(fframe);
  }
  PlayIntervarl();
  fframe += (isClock ? 1.0f : -1.0f) * fps * deltaTime;
}

void FrameAnimation::OnDestroy() {
  intervalCallBack = nullptr;
  finishedCallBack = nullptr;
}

}  // namespace redoubt
