// The SDL2 device end to end, on SDL's "disk" driver (it writes what would reach the speaker to a
// file, at the pace of a real device): a tone played through the engine comes out of SDL.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/GameObject.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlAudioDevice.h"
#include "tests/testkit/SoundFiles.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

TEST(SdlAudioDevice, ATonePlayedThroughTheEngineReachesTheDriver) {
  testkit::TempDir dir;
  const std::string out = (dir / "speaker.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);  // its notice that it writes a file
  std::string error;
  auto device = SdlAudioDevice::Open(&error);
  if (!device) GTEST_SKIP() << "SDL has no disk audio driver here: " << error;

  testkit::TestEngine te;
  AudioMixer::Current().SetDevice(std::move(device));
  auto* s = GameObject::Create("speaker")->AddComponent<AudioSource>();
  s->SetClip(AudioClip::FromSamples("tone", testkit::Tone(440, 5, 48000, 1, 0.5f), 1, 48000));
  s->SetVolume(0.5f);
  s->Play();
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < until) {
    te.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(s->isPlaying());
  EXPECT_GT(s->time(), 0.1f);  // the driver's thread pulled sound
  AudioMixer::Current().SetDevice(nullptr);  // stops the pull and closes the device: the file is complete
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");

  std::string raw = testkit::ReadFile(out);
  std::vector<float> samples(raw.size() / sizeof(float));
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
  ASSERT_GT(samples.size(), 2u * 4800);  // more than 0.1 s of stereo
  int64_t frames = static_cast<int64_t>(samples.size() / 2);
  int64_t from = testkit::FirstSound(samples);
  ASSERT_GE(from, 0);
  int64_t span = std::min<int64_t>(frames - from, 4800);
  EXPECT_NEAR(testkit::ToneFrequency(samples, from, span, 48000), 440, 2);
  EXPECT_NEAR(testkit::Rms(samples, from + 100, span - 200, 1), 0.5 * 0.5 * 0.7071, 0.01);
}
