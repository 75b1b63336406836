// The mixer on a real audio thread (the null device pulls at real-time pace) while the frame loop
// hammers it with commands: state crosses both ways and nothing is lost (the thread sanitizer runs
// this binary).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/GameObject.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "tests/testkit/SoundFiles.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

TEST(MixerThread, CommandsFromTheFrameLoopReachTheAudioThreadAndItsReportsComeBack) {
  testkit::TestEngine te;
  ASSERT_EQ(AudioMixer::Current().device()->name(), "null");
  auto clip = AudioClip::FromSamples("blip", testkit::Tone(440, 0.05, 48000), 1, 48000);
  auto longClip = AudioClip::FromSamples("hum", testkit::Tone(110, 5, 48000), 1, 48000);
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 16; ++i) sources.push_back(GameObject::Create("s")->AddComponent<AudioSource>());

  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  for (int round = 0; std::chrono::steady_clock::now() < until; ++round) {
    for (size_t i = 0; i < sources.size(); ++i) {
      AudioSource* s = sources[i];
      s->SetVolume(static_cast<float>((round + i) % 10) / 10.f);
      s->SetPitch(0.5f + static_cast<float>(i % 4) * 0.5f);
      if ((round + i) % 7 == 0) s->SetClip(i % 2 ? clip : longClip);
      if ((round + i) % 3 == 0) s->Play();
      if ((round + i) % 11 == 0) s->Stop();
      s->PlayOneShot(clip, 0.5f);
      (void)s->isPlaying();
      (void)s->time();
    }
    te.Step();
    std::this_thread::sleep_for(std::chrono::microseconds(500));  // frames of a fast game
  }
  // A short clip played once ends on the audio thread, and the frame loop hears of it.
  AudioSource* last = sources.front();
  last->SetClip(clip);
  last->SetPitch(1);
  last->Play();
  EXPECT_TRUE(te.StepUntil([&] { return !last->isPlaying() && AudioMixer::Current().backlog() == 0; }, 2000));
  // A long one advances in real time.
  last->SetClip(longClip);
  last->Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  te.Step();
  EXPECT_TRUE(last->isPlaying());
  EXPECT_GT(last->time(), 0.05f);

  AudioMixer::Current().SetDevice(std::make_unique<NullAudioDevice>());  // a device swap while sound plays
  te.Step();
  EXPECT_TRUE(last->isPlaying());
  for (AudioSource* s : sources) Object::DestroyImmediate(s->gameObject());
  te.Step();
}
