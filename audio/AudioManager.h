// The game's music and sound effects.
//
// Scripts register named clips (AddClips, from an AudioClipPrefab), then play music by name — a
// crossfade of fadeTime seconds between tracks, positions remembered per track, a fade-out pause and
// a fade-in resume — and effects on three kinds of channel: overlapping one-shots, one looping
// effect, and numbered channels where a new effect replaces the last unless that one has a higher
// priority. Volumes:
//   M (music)   = mGlobalVolume       × avController.musicVolume  × mRateVolume
//   E (effects) = mGlobalEffectVolume × avController.effectVolume × mRateVolume
// The two user volumes are kept in the player preferences ("mGlobalVolume", "mGlobalEffectVolume");
// the rate, mute, the clips and the remembered positions last as long as the manager.
//
// Behaviour a game team relies on:
//   - a one-shot sounds at E × v (applied once);
//   - every numbered channel has its own priority;
//   - PlayMusic of the audible track does nothing while it plays, and starts it again once stopped;
//   - a new crossfade replaces a running one, fading the outgoing channel from where it is;
//   - changing the music volume ends a running crossfade (the outgoing track stops) and sets M;
//   - without a volume controller its multipliers count as 1 (with one warning);
//   - the looping effect keeps its own v when the effect volume changes.
// Channels are AudioSources on the manager's object; fades are its frame tasks, on the game clock.
// Frame loop only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "audio/AudioVolumeController.h"
#include "engine/Component.h"
#include "engine/Weak.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace engine {
class GameObject;
}

namespace redoubt {

class AudioManager : public engine::Component {
  REDOUBT_CLASS(AudioManager, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::instance, nullptr, engine::Announced>("instance");
    d.template field<&Self::avController>("avController");
    d.template staticField<&Self::preName>("preName");
    d.template property<&Self::soundVolume, &Self::SetSoundVolume>("soundVolume");
    d.template property<&Self::effectVolume, &Self::SetEffectVolume>("effectVolume");
    d.template property<&Self::rateVolume, &Self::SetRateVolume>("rateVolume");
    d.template field<&Self::mute>("mute");
    d.template method<&Self::AddClips>("AddClips");
    d.template method<&Self::GetAudioClip>("GetAudioClip");
    d.template method<&Self::PlayEffect>("PlayEffect");
    d.template method<&Self::StopEffect>("StopEffect");
    d.template method<&Self::PlayEffectLoop>("PlayEffectLoop");
    d.template method<&Self::StopEffectLoop>("StopEffectLoop");
    d.template overloads<&Self::PlayEffectStopPrevOn1, &Self::PlayEffectStopPrevAt1, &Self::PlayEffectStopPrev>(
        "PlayEffectStopPrev");
    d.template method<&Self::PlayMusic>("PlayMusic");
    d.template method<&Self::StopMusic>("StopMusic");
    d.template method<&Self::PlayMusicAutoKeepTime>("PlayMusicAutoKeepTime");
    d.template method<&Self::PlayMusicWithTime>("PlayMusicWithTime");
    d.template method<&Self::GetMusicCurrentTime>("GetMusicCurrentTime");
    d.template method<&Self::PauseMusic>("PauseMusic");
    d.template method<&Self::RestartMusic>("RestartMusic");
  }

  static constexpr const char* kMusicVolumeKey = "mGlobalVolume";
  static constexpr const char* kEffectVolumeKey = "mGlobalEffectVolume";

  static AudioManager* instance();
  static inline engine::StaticValue<std::string> preName;  // tried first when looking a clip up

  engine::Weak<AudioVolumeController> avController;
  float fadeTime = 2;
  bool mute = false;  // silences PlayEffect only

  float mGlobalVolume() const { return globalVolume_; }
  float mGlobalEffectVolume() const { return globalEffectVolume_; }
  // M and E.
  float soundVolume() const;
  float effectVolume() const;
  float rateVolume() const { return rateVolume_; }
  void SetSoundVolume(float volume);
  void SetEffectVolume(float volume);
  void SetRateVolume(float rate);

  void AddClips(engine::GameObject* o);
  std::shared_ptr<engine::AudioClip> GetAudioClip(const std::string& n) const;

  void PlayEffect(const std::string& n, float v);
  void StopEffect();
  void PlayEffectLoop(const std::string& n, float v);
  void StopEffectLoop();
  void PlayEffectStopPrev(const std::string& n, float v, int ch, int level);
  void PlayEffectStopPrevAt1(const std::string& n, float v, int ch) { PlayEffectStopPrev(n, v, ch, 1); }
  void PlayEffectStopPrevOn1(const std::string& n, float v) { PlayEffectStopPrev(n, v, 1, 1); }

  void PlayMusic(const std::string& name);
  void StopMusic();
  void PlayMusicAutoKeepTime(const std::string& name);
  void PlayMusicWithTime(const std::string& name, float time);
  float GetMusicCurrentTime() const;
  void PauseMusic();
  void RestartMusic();

  bool bgPause() const { return bgPause_; }
  // The channels, for the host and tests.
  engine::AudioSource* musicChannel() const { return currMusic_.get(); }
  engine::AudioSource* fadingMusicChannel() const { return fadeMusic_.get(); }
  engine::AudioSource* oneShotChannel() const { return oneShot_.get(); }
  engine::AudioSource* loopChannel() const { return loop_.get(); }
  engine::AudioSource* effectChannel(int ch) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  float MusicMultiplier() const;
  float EffectMultiplier() const;
  const AudioVolumeController* Controller() const;
  void ApplySoundVolume(float volume);
  void ApplyEffectVolume(float volume);
  engine::FrameTask Crossfade(std::shared_ptr<engine::AudioClip> clip, bool fade);
  engine::FrameTask FadeOut();
  engine::FrameTask FadeIn();
  float FadeProgress(double start) const;

  float globalVolume_ = 1;
  float globalEffectVolume_ = 1;
  float rateVolume_ = 1;
  float loopV_ = 1;
  bool bgPause_ = false;
  mutable bool warnedNoController_ = false;
  engine::Weak<engine::AudioSource> oneShot_, loop_, currMusic_, fadeMusic_;
  std::map<int, engine::Weak<engine::AudioSource>> effectAudioSources_;
  std::map<int, int> effectLevels_;  // priority of the last effect started on each numbered channel
  std::map<std::string, std::shared_ptr<engine::AudioClip>> clipMap_;
  std::map<std::string, float> musicTimeKeep_;
  engine::TaskHandle crossfade_;
};

}  // namespace redoubt
