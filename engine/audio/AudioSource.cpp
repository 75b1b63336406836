/*
 * Keeps a sound's settings on the component and forwards them to one mixer slot, held from Awake
 * until OnDestroy. Without a slot the setters still store their values, but nothing plays. A start
 * position given to SetTime while stopped waits here for the next Play, and Stop clears it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

void AudioSource::Awake() {
  slot_ = AudioMixer::Current().AcquireSource();
  // The slot may still hold an earlier owner's settings, and setters called before Awake had no
  // slot to reach.
  SendParams();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  AudioMixer::Current().ReleaseSource(slot_);
  slot_ = -1;
}

bool AudioSource::Ready() const { return slot_ >= 0 && isActiveAndEnabled(); }

void AudioSource::SendParams() {
  if (slot_ >= 0) AudioMixer::Current().SetParams(slot_, volume_, pitch_, loop_);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  // This also clears startAt_, so a start time has to be set after the clip.
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  SendParams();
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = std::clamp(pitch, 0.f, kMaxPitch);
  SendParams();
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.f, 1.f);
  SendParams();
}

float AudioSource::time() const {
  if (slot_ < 0) return 0;
  AudioMixer::Status s = AudioMixer::Current().status(slot_);
  return s.playing ? static_cast<float>(s.time) : startAt_;
}

void AudioSource::SetTime(float seconds) {
  seconds = std::max(seconds, 0.f);
  if (isPlaying()) AudioMixer::Current().Seek(slot_, seconds);
  else startAt_ = seconds;
}

bool AudioSource::isPlaying() const { return slot_ >= 0 && AudioMixer::Current().status(slot_).playing; }

void AudioSource::Play() {
  if (!clip_) return;
  if (!Ready()) {
    Log::Warning("cannot play a disabled audio source", name());
    return;
  }
  AudioMixer::Current().Play(slot_, clip_->data(), startAt_);
  // After SetTime(2) on a stopped source, this Play starts at 2 s and the next one at 0.
  startAt_ = 0;
}

void AudioSource::Stop() {
  startAt_ = 0;
  if (slot_ >= 0) AudioMixer::Current().Stop(slot_);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip) return;
  if (!Ready()) {
    Log::Warning("cannot play a disabled audio source", name());
    return;
  }
  AudioMixer::Current().PlayOneShot(slot_, clip->data(), std::max(volumeScale, 0.f));
}

}  // namespace engine
