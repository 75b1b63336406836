// Where the mixer's sound goes. A device pulls frames from the mixer (AudioMixer::Mix) on the thread
// it owns — the audio thread — from Start until Stop returns; at most one device pulls at a time.
//
//   NullAudioDevice     headless: a thread that pulls at real-time pace and drops the sound, so that
//                       playback advances as it would on a speaker
//   CaptureAudioDevice  tests: pulls only when asked, on the caller's thread, and keeps every frame
//   SdlAudioDevice      the desktop's speaker (SdlAudioDevice.h)
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

class AudioMixer;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void Start(AudioMixer& mixer) = 0;
  virtual void Stop() = 0;
  virtual std::string_view name() const = 0;
};

class NullAudioDevice : public AudioDevice {
 public:
  static constexpr int kBlockFrames = 480;  // 10 ms at the mixer's rate
  ~NullAudioDevice() override { Stop(); }
  void Start(AudioMixer& mixer) override;
  void Stop() override;
  std::string_view name() const override { return "null"; }

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
};

class CaptureAudioDevice : public AudioDevice {
 public:
  void Start(AudioMixer& mixer) override { mixer_ = &mixer; }
  void Stop() override { mixer_ = nullptr; }
  std::string_view name() const override { return "capture"; }

  // Mixes `frames` more frames and appends them to samples().
  void Render(int frames);
  void RenderSeconds(double seconds);
  // Interleaved stereo, everything rendered so far.
  const std::vector<float>& samples() const { return samples_; }
  int64_t frames() const { return static_cast<int64_t>(samples_.size() / 2); }
  void Clear() { samples_.clear(); }

 private:
  AudioMixer* mixer_ = nullptr;
  std::vector<float> samples_;
};

// The device that an engine's mixer starts with: the null device unless a factory is set (the app
// sets the speaker, tests the capture device). Frame loop.
void SetDefaultAudioDevice(std::function<std::unique_ptr<AudioDevice>()> factory);
std::unique_ptr<AudioDevice> MakeDefaultAudioDevice();

}  // namespace engine
