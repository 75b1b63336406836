// A clock that runs through `length` numbered frames at `fps` frames per second, forward or backward,
// looping or repeating, with a callback as the position passes whole frames and one at the end.
// Subclasses supply the frames: LoadFrame sets `length` (loaded lazily, again after ReloadFrame) and
// PlayIntervarl shows the frame at `fframe`.
//
// A non-looping play with `repeatCout` = n runs n + 1 times; one update that wraps the clock several
// times counts one repeat.
#pragma once

#include <functional>

#include "animation/TrunkAnimation.h"

namespace redoubt {

class FrameAnimation : public TrunkAnimation {
  REDOUBT_CLASS(FrameAnimation, TrunkAnimation)
 public:
  using Callback = std::function<void(FrameAnimation*)>;

  template <class D>
  static void Declare(D& d) {
    d.template overloads<static_cast<void (Self::*)()>(&Self::Play), static_cast<void (Self::*)(float)>(&Self::Play)>("Play");
    d.template overloads<static_cast<void (Self::*)()>(&Self::Stop), static_cast<void (Self::*)(float)>(&Self::Stop)>("Stop");
    d.template overloads<static_cast<engine::FrameTask (TrunkAnimation::*)()>(&TrunkAnimation::YieldPlay),
                         static_cast<engine::FrameTask (Self::*)(float)>(&Self::YieldPlay)>("YieldPlay");
    d.template method<&Self::ShowFrame>("ShowFrame");
    d.template method<&Self::ReloadFrame>("ReloadFrame");
    d.template method<&Self::OnDestroy>("OnDestroy");
    d.template field<&Self::intervalCallBack>("intervalCallBack");
    d.template property<nullptr, &Self::SetFinishedCallBack>("finishedCallBack");
    d.template field<&Self::fps>("fps");
    d.template field<&Self::isClock>("isClock");
    d.template field<&Self::isLoop>("isLoop");
    d.template field<&Self::fframe>("fframe");
    d.template property<&Self::length, &Self::SetLength>("length");
    d.template property<&Self::currentFrame, nullptr>("currentFrame");
  }

  // What every update reads comes first (with the clock's position and flags in TrunkAnimation),
  // so a playing clock touches as few cache lines as it can.
  float fps = 30;
  float prevIntFrame = 0;      // where intervalCallBack last fired
  bool isClock = true;         // forward (frame numbers rising)
  bool isLoop = false;
  bool isLoadedFrames = false;
  bool isLoading = false;

 protected:
  float length_ = 0;           // read through length(), which loads the frames first

 public:
  Callback intervalCallBack;   // as the position advances (see OnUpdate)
  Callback finishedCallBack;   // once when a non-looping play ends

  using TrunkAnimation::Play;
  using TrunkAnimation::Stop;
  using TrunkAnimation::YieldPlay;
  void Play() override { Play(0); }
  void Stop() override { Stop(0); }
  // Starts at `frame` (counted from the end when backward); nothing without frames.
  virtual void Play(float frame);
  // Stops and shows `frame`.
  virtual void Stop(float frame);
  virtual void LoadFrame() {}
  virtual void PlayIntervarl() {}
  engine::FrameTask YieldPlay(float frame);

  void ShowFrame(float frame);
  void ReloadFrame() { isLoadedFrames = isLoading = false; }
  float length();
  void SetLength(float frames) {
    length_ = frames;
    SettingsChanged();
  }
  int currentFrame() const { return static_cast<int>(fframe); }

  // Scripts may only set the finished callback.
  void SetFinishedCallBack(Callback cb) { finishedCallBack = std::move(cb); }

  void OnUpdate(float deltaTime) override;
  void OnDestroy() override;

 protected:
  // Loads the frames unless they are loaded or loading.
  void LoadFrames();
  // Calls the callback; false when it destroyed this component.
  bool Notify(const Callback& cb);
};

}  // namespace redoubt
