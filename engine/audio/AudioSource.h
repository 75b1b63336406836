// A sound channel on an object: one clip played with loop, pitch and volume, plus overlapping
// one-shots (PlayOneShot). Playing sounds go to the engine's mixer (AudioMixer); isPlaying and time
// read what the mixer reports, so a clip that ends by itself reads as stopped.
//
// A disabled source is silent: disabling stops it and Play does nothing until it is enabled again.
// Setting another clip stops the current one. Setting `time` seeks a playing clip, or sets where the
// next Play starts. isPlaying covers the clip started by Play, not one-shots. Frame loop only.
#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSource : public Component {
  REDOUBT_CLASS(AudioSource, Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::clip, &Self::SetClip>("clip");
    d.template property<&Self::loop, &Self::SetLoop>("loop");
    d.template property<&Self::pitch, &Self::SetPitch>("pitch");
    d.template property<&Self::volume, &Self::SetVolume>("volume");
    d.template property<&Self::time, &Self::SetTime>("time");
    d.template property<&Self::isPlaying, nullptr>("isPlaying");
    d.template method<&Self::Play>("Play");
    d.template method<&Self::Stop>("Stop");
    d.template overloads<&Self::PlayOneShotFull, &Self::PlayOneShotOnce>("PlayOneShot");
  }

  static constexpr float kMaxPitch = 8;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> clip);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  float pitch() const { return pitch_; }
  // Clamped to [0, kMaxPitch]; 0 holds the sound where it is.
  void SetPitch(float pitch);
  float volume() const { return volume_; }
  // Clamped to [0, 1].
  void SetVolume(float volume);
  float time() const;
  void SetTime(float seconds);
  bool isPlaying() const;

  void Play();
  void Stop();
  // Plays `clip` once over whatever plays, at volume × volumeScale.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
  void PlayOneShotFull(std::shared_ptr<AudioClip> clip, float volumeScale) { PlayOneShot(clip, volumeScale); }
  void PlayOneShotOnce(std::shared_ptr<AudioClip> clip) { PlayOneShot(clip, 1); }

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SendParams();
  bool Ready() const;

  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false;
  float pitch_ = 1;
  float volume_ = 1;
  float startAt_ = 0;  // where the next Play starts
  int slot_ = -1;
};

}  // namespace engine
