/*
 * Opens the default output as 48 kHz float stereo and lets SDL's callback pull frames from the
 * mixer between Start and Stop. Whenever no mixer is set, the callback writes silence.
 */
#include "engine/audio/SdlAudioDevice.h"

#include <SDL2/SDL.h>

#include "engine/audio/AudioMixer.h"

namespace engine {

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = std::string("SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice);
  SDL_AudioSpec want{};
  want.freq = AudioMixer::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kChannels;
  want.samples = 512;
  want.userdata = device.get();
  want.callback = [](void* self, Uint8* stream, int bytes) {
    auto* d = static_cast<SdlAudioDevice*>(self);
    int frames = bytes / static_cast<int>(sizeof(float) * AudioMixer::kChannels);
    if (d->mixer_) d->mixer_->Mix(reinterpret_cast<float*>(stream), frames);
    else SDL_memset(stream, 0, static_cast<size_t>(bytes));
  };
  SDL_AudioSpec got{};
  // Allowing no changes makes SDL convert for hardware that differs, so the callback's buffer has
  // the format asked for and Mix can write into it directly.
  device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device->device_ == 0) {
    if (error) *error = std::string("SDL audio: ") + SDL_GetError();
    // device_ is 0 here, so the destructor returns early and does not release the subsystem a
    // second time.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Start(AudioMixer& mixer) {
  // The lock keeps the callback from reading mixer_ while it changes.
  SDL_LockAudioDevice(device_);
  mixer_ = &mixer;
  SDL_UnlockAudioDevice(device_);
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioDevice::Stop() {
  SDL_PauseAudioDevice(device_, 1);
  SDL_LockAudioDevice(device_);  // returns once the callback is not running
  mixer_ = nullptr;
  SDL_UnlockAudioDevice(device_);
}

}  // namespace engine
