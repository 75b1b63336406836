// The desktop's speaker through SDL2's audio device: SDL's own thread pulls the mixer's frames
// (float stereo at the mixer's rate; SDL converts when the hardware wants another format).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"

namespace engine {

class SdlAudioDevice : public AudioDevice {
 public:
  // Null, with `error` set, when there is no audio device (no sound server, no hardware).
  static std::unique_ptr<SdlAudioDevice> Open(std::string* error);
  ~SdlAudioDevice() override;
  void Start(AudioMixer& mixer) override;
  void Stop() override;
  std::string_view name() const override { return "sdl"; }

 private:
  SdlAudioDevice() = default;
  uint32_t device_ = 0;
  AudioMixer* mixer_ = nullptr;
};

}  // namespace engine
