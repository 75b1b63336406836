// An engine whose mixer renders into a capture device only when a test asks, so that what sounds
// when is exact: Render(seconds) mixes that much sound; Step() runs frames (no sound is mixed).
#pragma once

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "tests/testkit/SoundFiles.h"
#include "tests/testkit/TestKit.h"

class AudioFixture : public ::testing::Test {
 protected:
  static constexpr int kRate = engine::AudioMixer::kSampleRate;

  AudioFixture() {
    engine::SetDefaultAudioDevice([] { return std::make_unique<engine::CaptureAudioDevice>(); });
    capture = static_cast<engine::CaptureAudioDevice*>(engine::AudioMixer::Current().device());
  }
  ~AudioFixture() override { engine::SetDefaultAudioDevice(nullptr); }

  engine::AudioSource* Source(const char* name = "speaker") {
    return engine::GameObject::Create(name)->AddComponent<engine::AudioSource>();
  }
  static std::shared_ptr<engine::AudioClip> ToneClip(double hz, double seconds, int rate = kRate, int channels = 1,
                                                     float amplitude = 0.5f) {
    return engine::AudioClip::FromSamples("tone", testkit::Tone(hz, seconds, rate, channels, amplitude), channels, rate);
  }
  // Frames of the capture from `from` seconds for `seconds`.
  double Level(double from, double seconds, int channel = 0) const {
    return testkit::Rms(capture->samples(), Frame(from), Frame(seconds), channel);
  }
  double Pitch(double from, double seconds) const {
    return testkit::ToneFrequency(capture->samples(), Frame(from), Frame(seconds), kRate);
  }
  static int64_t Frame(double seconds) { return static_cast<int64_t>(seconds * kRate + 0.5); }

  testkit::TestEngine te;
  engine::CaptureAudioDevice* capture = nullptr;
};
