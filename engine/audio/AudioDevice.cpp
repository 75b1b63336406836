/*
 * Drives an AudioMixer without sound hardware and makes the default device. One device pulls
 * blocks on its own thread at real-time pace, the other mixes into a growing buffer only when
 * asked, and a replaceable factory decides which device is made.
 */
#include "engine/audio/AudioDevice.h"

#include <chrono>

#include "engine/audio/AudioMixer.h"

namespace engine {

void NullAudioDevice::Start(AudioMixer& mixer) {
  Stop();
  running_ = true;
  thread_ = std::thread([this, &mixer] {
    float block[kBlockFrames * AudioMixer::kChannels];
    auto period = std::chrono::microseconds(1'000'000LL * kBlockFrames / AudioMixer::kSampleRate);
    auto next = std::chrono::steady_clock::now();
    while (running_.load(std::memory_order_acquire)) {
      mixer.Mix(block, kBlockFrames);
      // Moving a fixed deadline forward, rather than sleeping one period each time, keeps mixing
      // time from adding up as drift.
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
}

void NullAudioDevice::Stop() {
  running_ = false;
  // After the join the thread no longer touches the mixer, so the mixer must live until Stop
  // returns.
  if (thread_.joinable()) thread_.join();
}

void CaptureAudioDevice::Render(int frames) {
  if (!mixer_ || frames <= 0) return;
  size_t at = samples_.size();
  samples_.resize(at + static_cast<size_t>(frames) * AudioMixer::kChannels);
  mixer_->Mix(samples_.data() + at, frames);
}

void CaptureAudioDevice::RenderSeconds(double seconds) {
  Render(static_cast<int>(seconds * AudioMixer::kSampleRate + 0.5));
}

namespace {
std::function<std::unique_ptr<AudioDevice>()>& DefaultFactory() {
  static std::function<std::unique_ptr<AudioDevice>()> factory;
  return factory;
}
}  // namespace

void SetDefaultAudioDevice(std::function<std::unique_ptr<AudioDevice>()> factory) { DefaultFactory() = std::move(factory); }

std::unique_ptr<AudioDevice> MakeDefaultAudioDevice() {
  if (auto& factory = DefaultFactory()) return factory();
  return std::make_unique<NullAudioDevice>();
}

}  // namespace engine
