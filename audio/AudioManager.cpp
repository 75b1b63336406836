/*
 * Keeps the game's sound on AudioSources that it adds to its own object, and finds clips by name
 * in a map filled from prefabs. Awake must run first, since it registers the manager, reads the
 * two saved volumes and creates the fixed channels; numbered effect channels appear on first use.
 * Each level is a product of a user volume, a controller multiplier and a shared rate, so a change
 * to one factor is pushed again to the channels that follow it. Music uses two sources that swap
 * roles at each crossfade, and the fades run as frame tasks that rewrite volumes every frame.
 */
#include "audio/AudioManager.h"

#include <algorithm>

#include "audio/AudioClipPrefab.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/VideoPlayer.h"

namespace redoubt {
namespace {
// The manager of the running game, one per engine.
struct CurrentManager {
  engine::Weak<AudioManager> manager;
};
engine::Weak<AudioManager>& Instance() { return engine::PerEngine<CurrentManager>().manager; }
}  // namespace

AudioManager* AudioManager::instance() { return Instance().get(); }

void AudioManager::Awake() {
  Instance() = engine::Weak<AudioManager>(this);
  engine::AnnounceStaticChange();
  globalVolume_ = engine::PlayerPrefs::GetFloat(kMusicVolumeKey, 1);
  globalEffectVolume_ = engine::PlayerPrefs::GetFloat(kEffectVolumeKey, 1);
  engine::GameObject* go = gameObject();
  oneShot_ = engine::Weak<engine::AudioSource>(go->AddComponent<engine::AudioSource>());
  loop_ = engine::Weak<engine::AudioSource>(go->AddComponent<engine::AudioSource>());
  currMusic_ = engine::Weak<engine::AudioSource>(go->AddComponent<engine::AudioSource>());
  fadeMusic_ = engine::Weak<engine::AudioSource>(go->AddComponent<engine::AudioSource>());
  // The hook captures nothing and looks the manager up on each call, so it follows whichever
  // manager is current and gives 1 when there is none.
  engine::VideoPlayer::volumeOnPlay = [] {
    AudioManager* m = instance();
    return m ? m->soundVolume() : 1.f;
  };
}

void AudioManager::OnDestroy() {
  // A newer manager's Awake may already have taken the slot and the video hook. The check keeps an
  // older one from clearing them when it is destroyed.
  if (instance() == this) {
    Instance() = {};
    engine::AnnounceStaticChange();
    engine::VideoPlayer::volumeOnPlay = nullptr;
  }
}

// ---- volumes ----

const AudioVolumeController* AudioManager::Controller() const {
  // Both multipliers come through here on each volume computation, so the mutable flag limits the
  // warning to one per manager.
  const AudioVolumeController* c = avController.get();
  if (!c && !warnedNoController_) {
    warnedNoController_ = true;
    engine::Log::Warning("AudioManager has no avController; its volumes count as 1", name());
  }
  return c;
}

float AudioManager::MusicMultiplier() const {
  const AudioVolumeController* c = Controller();
  return c ? c->musicVolume : 1.f;
}

float AudioManager::EffectMultiplier() const {
  const AudioVolumeController* c = Controller();
  return c ? c->effectVolume : 1.f;
}

float AudioManager::soundVolume() const { return globalVolume_ * MusicMultiplier() * rateVolume_; }
float AudioManager::effectVolume() const { return globalEffectVolume_ * EffectMultiplier() * rateVolume_; }

void AudioManager::SetSoundVolume(float volume) {
  // An unchanged value returns early, which spares a running crossfade: applying a volume ends it.
  if (volume != globalVolume_) ApplySoundVolume(volume);
}

void AudioManager::SetEffectVolume(float volume) {
  if (volume != globalEffectVolume_) ApplyEffectVolume(volume);
}

void AudioManager::SetRateVolume(float rate) {
  if (rate == rateVolume_) return;
  rateVolume_ = rate;
  // The user volumes have not changed, so the setters would return early. Calling the Apply
  // methods directly recomputes both levels with the new rate, and also ends a running crossfade.
  ApplyEffectVolume(globalEffectVolume_);
  ApplySoundVolume(globalVolume_);
}

void AudioManager::ApplySoundVolume(float volume) {
  globalVolume_ = volume;
  engine::PlayerPrefs::SetFloat(kMusicVolumeKey, volume);
  // Read before StopAllTasks, because afterwards the handle could no longer tell whether a
  // crossfade had been cut short.
  bool crossfading = !crossfade_.done();
  StopAllTasks();
  // A crossfade cut short would leave the outgoing track playing under the new one for ever.
  if (crossfading)
    if (engine::AudioSource* fading = fadeMusic_.get()) fading->Stop();
  if (engine::AudioSource* music = currMusic_.get()) music->SetVolume(soundVolume());
}

void AudioManager::ApplyEffectVolume(float volume) {
  globalEffectVolume_ = volume;
  engine::PlayerPrefs::SetFloat(kEffectVolumeKey, volume);
  // Only the loop is adjusted while it sounds. One-shots and numbered channels take the new effect
  // volume the next time an effect starts on them.
  if (engine::AudioSource* loop = loop_.get()) loop->SetVolume(effectVolume() * loopV_);
}

// ---- clips ----

void AudioManager::AddClips(engine::GameObject* o) {
  if (!o) return;
  auto* prefab = o->GetComponent<AudioClipPrefab>();
  if (!prefab) return;
  for (const auto& clip : prefab->audioClips)
    if (clip) clipMap_.try_emplace(clip->name(), clip);
}

std::shared_ptr<engine::AudioClip> AudioManager::GetAudioClip(const std::string& n) const {
  // With preName "a_" and n "hit", "a_hit" is tried first and plain "hit" is the fallback.
  if (const std::string& pre = preName; !pre.empty())
    if (auto it = clipMap_.find(pre + n); it != clipMap_.end()) return it->second;
  auto it = clipMap_.find(n);
  return it == clipMap_.end() ? nullptr : it->second;
}

// ---- effects ----

void AudioManager::PlayEffect(const std::string& n, float v) {
  if (mute) return;
  auto clip = GetAudioClip(n);
  engine::AudioSource* channel = oneShot_.get();
  if (!clip || !channel) return;
  // The channel stays at full volume and each shot carries E × v, so that a shot does not change
  // the level of the shots still sounding, and E × v is applied once.
  channel->SetPitch(1);
  channel->SetVolume(1);
  channel->PlayOneShot(clip, effectVolume() * v);
}

void AudioManager::StopEffect() {
  if (engine::AudioSource* c = oneShot_.get()) c->Stop();
}

void AudioManager::PlayEffectLoop(const std::string& n, float v) {
  auto clip = GetAudioClip(n);
  engine::AudioSource* channel = loop_.get();
  if (!clip || !channel) return;
  channel->Stop();
  // Kept so that ApplyEffectVolume can rebuild the level: with v 0.5, an effect volume going from
  // 0.8 to 0.4 moves the loop from 0.4 to 0.2.
  loopV_ = v;
  channel->SetLoop(true);
  channel->SetPitch(1);
  channel->SetVolume(effectVolume() * v);
  channel->SetClip(clip);
  channel->Play();
}

void AudioManager::StopEffectLoop() {
  if (engine::AudioSource* c = loop_.get()) c->Stop();
}

engine::AudioSource* AudioManager::effectChannel(int ch) const {
  auto it = effectAudioSources_.find(ch);
  return it == effectAudioSources_.end() ? nullptr : it->second.get();
}

void AudioManager::PlayEffectStopPrev(const std::string& n, float v, int ch, int level) {
  auto clip = GetAudioClip(n);
  if (!clip) return;
  engine::AudioSource* channel = effectChannel(ch);
  if (!channel) {
    channel = gameObject()->AddComponent<engine::AudioSource>();
    effectAudioSources_[ch] = engine::Weak<engine::AudioSource>(channel);
  }
  auto [levelIt, added] = effectLevels_.try_emplace(ch, 1);
  // Priority counts only while the channel is playing. Over a playing level 3, a level 2 request
  // is dropped and another level 3 replaces it; on a silent channel any level starts.
  if (channel->isPlaying() && level < levelIt->second) return;
  levelIt->second = level;
  channel->Stop();
  channel->SetLoop(false);
  channel->SetPitch(1);
  channel->SetVolume(effectVolume() * v);
  channel->SetClip(clip);
  channel->Play();
}

// ---- music ----

float AudioManager::FadeProgress(double start) const {
  // A fadeTime of zero or less finishes at once and avoids the division. With 2 seconds, half a
  // second after the start gives 0.25.
  if (fadeTime <= 0) return 1;
  return std::clamp(static_cast<float>((engine::Time::time() - start) / fadeTime), 0.f, 1.f);
}

void AudioManager::PlayMusic(const std::string& name) {
  engine::AudioSource* music = currMusic_.get();
  if (!music) return;
  auto clip = GetAudioClip(name);
  // The same track plays on; once stopped it starts again.
  if (clip && music->clip() == clip && music->isPlaying()) return;
  // Two crossfades running together would both write the volumes of the same two sources each
  // frame.
  if (!crossfade_.done()) crossfade_.Stop();
  crossfade_ = StartTask(Crossfade(std::move(clip), true));
}

engine::FrameTask AudioManager::Crossfade(std::shared_ptr<engine::AudioClip> clip, bool fade) {
  if (!clip) co_return;
  if (bgPause_) {
    currMusic_->SetClip(clip);
    currMusic_->SetLoop(true);
  }
  if (!fade) {
    currMusic_->SetClip(clip);
    currMusic_->SetLoop(true);
    currMusic_->SetVolume(soundVolume());
    currMusic_->Play();
    co_return;
  }
  // After the swap currMusic_ is the incoming source, so the other methods act on the new track at
  // once. If a crossfade was interrupted, its half-risen track becomes the outgoing one and the
  // source that was fading out is reused for the new clip.
  std::swap(currMusic_, fadeMusic_);
  engine::AudioSource* in = currMusic_.get();
  engine::AudioSource* out = fadeMusic_.get();
  if (!in || !out) co_return;
  in->SetClip(clip);
  in->SetLoop(true);
  in->SetVolume(0);
  in->Play();
  // The outgoing channel fades from where it is (full volume unless another crossfade was running).
  float outFrom = out->volume();
  double start = engine::Time::time();
  for (;;) {
    float t = FadeProgress(start);
    // Read every frame, so a change in the controller's multiplier is followed during the fade.
    // With a level of 0.8 on both sides, t = 0.25 puts the incoming track at 0.2 and the outgoing
    // one at 0.6.
    float m = soundVolume();
    in->SetVolume(t * m);
    out->SetVolume(outFrom - t * outFrom);
    if (t >= 1) {
      out->Stop();
      co_return;
    }
    co_await engine::EndOfFrame{};
  }
}

void AudioManager::StopMusic() {
  if (engine::AudioSource* c = currMusic_.get()) c->Stop();
}

void AudioManager::PlayMusicWithTime(const std::string& name, float time) {
  if (!GetAudioClip(name)) return;  // an unknown track leaves the current one where it is
  PlayMusic(name);
  // currMusic_ is fetched after PlayMusic because the crossfade swaps the sources. The time
  // reaches the new track only if StartTask has already run the task past that swap.
  if (engine::AudioSource* c = currMusic_.get()) c->SetTime(time);
}

void AudioManager::PlayMusicAutoKeepTime(const std::string& name) {
  engine::AudioSource* music = currMusic_.get();
  // Saved before the switch, while currMusic_ still holds the track being left.
  if (music && music->clip()) musicTimeKeep_[music->clip()->name()] = music->time();
  if (auto it = musicTimeKeep_.find(name); it != musicTimeKeep_.end()) PlayMusicWithTime(name, it->second);
  else PlayMusic(name);
}

float AudioManager::GetMusicCurrentTime() const {
  engine::AudioSource* c = currMusic_.get();
  return c && c->clip() ? c->time() : 0;
}

void AudioManager::PauseMusic() { StartTask(FadeOut()); }

void AudioManager::RestartMusic() { StartTask(FadeIn()); }

engine::FrameTask AudioManager::FadeOut() {
  if (bgPause_) co_return;
  // The flag is both state and stop signal: each fade loops only while it has its own value, so
  // resuming ends a running pause fade at its next frame, and the reverse. Only the volume falls;
  // the source is not stopped.
  bgPause_ = true;
  double start = engine::Time::time();
  float old = currMusic_ ? currMusic_->volume() : 0;
  while (bgPause_) {
    float t = FadeProgress(start);
    if (engine::AudioSource* c = currMusic_.get()) c->SetVolume(old - old * t);
    if (t >= 1) co_return;
    co_await engine::EndOfFrame{};
  }
}

engine::FrameTask AudioManager::FadeIn() {
  if (!bgPause_) co_return;
  bgPause_ = false;
  double start = engine::Time::time();
  // Starts from the present level, so a resume halfway through a pause fade rises from there
  // without a jump.
  float old = currMusic_ ? currMusic_->volume() : 0;
  while (!bgPause_) {
    float t = FadeProgress(start);
    if (engine::AudioSource* c = currMusic_.get()) c->SetVolume(old + t * (soundVolume() - old));
    if (t >= 1) co_return;
    co_await engine::EndOfFrame{};
  }
}

}  // namespace redoubt
