// A video shown inside the scene. The desktop engine decodes no video: a clip is its `url` and its
// authored `length` in seconds, and "playing" advances a clock with the frame time.
//
// States: not ready → preparing (when enabled with a url, or on the first frame it has one) → ready
// (the frame after) → playing → end reached (ready again). prepareCompleted runs when it becomes
// ready, loopPointReached when playback reaches the end. Its sound's volume is taken from
// volumeOnPlay, when set, each time playback starts (the game sets it to its music volume). Frame loop only.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"

namespace engine {

class VideoPlayer : public Component {
  REDOUBT_CLASS(VideoPlayer, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::url>("url");
    d.template field<&Self::length>("length");
    d.template property<&Self::isPrepared, nullptr>("isPrepared");
    d.template property<&Self::isPlaying, nullptr>("isPlaying");
    d.template property<&Self::time, nullptr>("time");
    d.template method<&Self::Prepare>("Prepare");
    d.template method<&Self::Play>("Play");
    d.template method<&Self::Stop>("Stop");
    d.template method<&Self::GetDirectAudioVolume>("GetDirectAudioVolume");
    d.template method<&Self::SetDirectAudioVolume>("SetDirectAudioVolume");
  }

  using EventHandler = std::function<void(VideoPlayer* source)>;

  std::string url;
  double length = 0;
  EventHandler prepareCompleted;
  EventHandler loopPointReached;
  // Where a starting video takes its volume from; none keeps the volume it has.
  static inline std::function<float()> volumeOnPlay;

  bool isPrepared() const { return state_ == State::Ready || state_ == State::Playing; }
  bool isPlaying() const { return state_ == State::Playing; }
  double time() const { return time_; }
  // The volume (0..1) of the video's sound; a video has one sound track.
  float GetDirectAudioVolume(int track) const { return track == 0 ? volume_ : 0; }
  void SetDirectAudioVolume(int track, float volume);

  // Starts getting ready (ready on the next frame); nothing without a url.
  void Prepare();
  // Plays from the start; a player that is not ready prepares first and plays once ready.
  void Play();
  void Stop();

  void OnEnable() override;
  void Update() override;

 private:
  enum class State { NotReady, Preparing, Ready, Playing };
  State state_ = State::NotReady;
  bool playWhenReady_ = false;
  void StartPlaying();

  double time_ = 0;
  float volume_ = 1;
};

}  // namespace engine
