// The mixer through audio sources and the capture device: levels, timing, loops, pitch, volume
// ramps, overlapping one-shots, seeking, the global pause, and streamed clips.
#include <cmath>

#include "engine/AudioListener.h"
#include "engine/Log.h"
#include "tests/engine/audio/AudioFixture.h"

using namespace engine;

namespace {
constexpr double kSineRms = 0.70710678;  // RMS of a unit sine
}

using Mixer = AudioFixture;

TEST_F(Mixer, AToneSoundsAtItsVolumeFromTheFirstFrameAndEndsWithItsClip) {
  AudioSource* s = Source();
  s->SetClip(ToneClip(440, 0.5));
  s->SetVolume(0.5f);
  s->Play();
  EXPECT_TRUE(s->isPlaying());  // before the audio thread has even seen the command
  capture->RenderSeconds(1);
  EXPECT_LE(testkit::FirstSound(capture->samples()), 2);
  EXPECT_NEAR(Level(0.05, 0.4, 0), 0.5 * 0.5 * kSineRms, 0.003);
  EXPECT_NEAR(Level(0.05, 0.4, 1), 0.5 * 0.5 * kSineRms, 0.003);  // mono goes to both sides
  EXPECT_NEAR(Pitch(0.05, 0.4), 440, 1);
  EXPECT_EQ(testkit::FirstSound(capture->samples(), Frame(0.5) + 1), -1);  // silence after its end
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);
}

TEST_F(Mixer, ALoopKeepsSoundingAndItsTimeWraps) {
  AudioSource* s = Source();
  s->SetClip(ToneClip(500, 0.25));
  s->SetLoop(true);
  s->Play();
  capture->RenderSeconds(1.1);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.1, 0.01);
  for (double at : {0.3, 0.55, 0.8}) EXPECT_NEAR(Level(at, 0.1), 0.5 * kSineRms, 0.01) << at;
  s->SetLoop(false);  // the running pass is the last
  capture->RenderSeconds(0.3);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(testkit::FirstSound(capture->samples(), Frame(1.26)), -1);
}

TEST_F(Mixer, PitchAndTheClipsOwnRateResample) {
  struct Case {
    float pitch;
    int clipRate;
    double heardHz;
    double lasts;  // seconds of a 0.6 s clip
    int channels = 1;
  };
  for (Case c : {Case{2, kRate, 800, 0.3}, Case{0.5f, kRate, 200, 1.2}, Case{1, 24000, 400, 0.6}, Case{1.5f, 22050, 600, 0.4},
                 Case{0.75f, 44100, 300, 0.8, 2}}) {
    capture->Clear();
    AudioSource* s = Source();
    s->SetClip(ToneClip(400, 0.6, c.clipRate, c.channels));
    s->SetPitch(c.pitch);
    s->Play();
    capture->RenderSeconds(1.5);
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", clip at " << c.clipRate << " Hz, " << c.channels << " channels");
    EXPECT_NEAR(Pitch(0.02, c.lasts - 0.04), c.heardHz, c.heardHz * 0.005);
    EXPECT_NEAR(Level(0.02, c.lasts - 0.04), 0.5 * kSineRms, 0.005);  // interpolation keeps the level
    EXPECT_NEAR(Level(0.02, c.lasts - 0.04, 1), 0.5 * kSineRms, 0.005);
    EXPECT_GE(testkit::FirstSound(capture->samples(), Frame(c.lasts - 0.01)), 0);  // sounds to its end
    EXPECT_EQ(testkit::FirstSound(capture->samples(), Frame(c.lasts) + 2), -1);
    EXPECT_FALSE(s->isPlaying());
  }
}

TEST_F(Mixer, VolumeChangesRampWithinABlockAndOneShotsOverlap) {
  AudioSource* s = Source();
  s->SetClip(ToneClip(300, 2));
  s->SetVolume(1);
  s->Play();
  capture->RenderSeconds(0.2);
  s->SetVolume(0.25f);
  capture->RenderSeconds(0.2);
  EXPECT_NEAR(Level(0.05, 0.1), 0.5 * kSineRms, 0.005);
  EXPECT_NEAR(Level(0.21, 0.15), 0.25 * 0.5 * kSineRms, 0.003);  // settled 10 ms after the change
  // No step: consecutive samples around the change differ no more than the tone's own slope allows.
  const auto& x = capture->samples();
  double worst = 0;
  for (auto i = static_cast<size_t>(Frame(0.19)); i < static_cast<size_t>(Frame(0.21)); ++i)
    worst = std::max(worst, std::fabs(static_cast<double>(x[2 * i + 2]) - x[2 * i]));
  EXPECT_LT(worst, 2 * 3.1416 * 300 / kRate * 0.5 * 1.2);

  // Two shots of the same tone in phase add up; a shot's volume is the source's × its factor.
  AudioSource* fx = Source("fx");
  fx->SetVolume(0.5f);
  capture->Clear();
  s->Stop();
  auto shot = ToneClip(600, 0.3);
  fx->PlayOneShot(shot, 1);
  fx->PlayOneShot(shot, 1);
  fx->PlayOneShot(ToneClip(600, 0.6), 0.5f);
  capture->RenderSeconds(0.7);
  EXPECT_NEAR(Level(0.02, 0.25), (0.5 + 0.5 + 0.25) * 0.5 * kSineRms, 0.01);
  EXPECT_NEAR(Level(0.32, 0.25), 0.25 * 0.5 * kSineRms, 0.005);
  EXPECT_FALSE(fx->isPlaying());  // one-shots are not the source's clip
}

TEST_F(Mixer, StopSeekAndThePausedListener) {
  AudioSource* s = Source();
  s->SetClip(ToneClip(440, 3));
  s->SetTime(1.5f);  // not playing: where Play starts
  EXPECT_FLOAT_EQ(s->time(), 1.5f);
  s->Play();
  capture->RenderSeconds(0.5);
  EXPECT_NEAR(s->time(), 2.0, 0.001);
  s->SetTime(0.25f);
  EXPECT_NEAR(s->time(), 0.25, 1e-6);  // at once, before the mixer has taken it
  capture->RenderSeconds(0.25);
  EXPECT_NEAR(s->time(), 0.5, 0.001);

  AudioListener::SetPause(true);
  capture->RenderSeconds(0.5);
  AudioListener::SetPause(false);
  EXPECT_NEAR(s->time(), 0.5, 0.001);  // held its place
  capture->RenderSeconds(0.1);
  EXPECT_LE(std::abs(testkit::FirstSound(capture->samples(), Frame(0.75) + 1, 1e-6f) - Frame(1.25)), 2);
  EXPECT_NEAR(s->time(), 0.6, 0.001);

  auto shot = ToneClip(200, 2);
  s->PlayOneShot(shot, 1);
  s->Stop();  // stops the shots too
  capture->Clear();
  capture->RenderSeconds(0.1);
  EXPECT_EQ(testkit::FirstSound(capture->samples()), -1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);
}

TEST_F(Mixer, ADisabledOrDestroyedSourceIsSilent) {
  LogCapture log;
  AudioSource* s = Source();
  s->SetClip(ToneClip(440, 2));
  s->Play();
  capture->RenderSeconds(0.1);
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "disabled audio source"));
  capture->Clear();
  capture->RenderSeconds(0.1);
  EXPECT_EQ(testkit::FirstSound(capture->samples()), -1);

  s->SetEnabled(true);
  s->Play();
  Object::DestroyImmediate(s->gameObject());
  te.Step();  // frees the clip the mixer no longer uses
  capture->RenderSeconds(0.1);
  EXPECT_EQ(testkit::FirstSound(capture->samples(), Frame(0.1)), -1);
}

TEST_F(Mixer, CommandsBeyondTheQueuesRoomWaitInTheBacklogAndNoneIsLost) {
  AudioSource* s = Source();
  s->SetClip(ToneClip(440, 2));
  for (int i = 0; i < 5000; ++i) {
    s->Play();
    s->SetTime(0.5f);
    s->Stop();
  }
  s->SetVolume(0.3f);
  s->Play();
  EXPECT_GT(AudioMixer::Current().backlog(), 0u);
  for (int i = 0; i < 4; ++i) {  // each render takes the queue's worth, each frame moves more in
    capture->Render(256);
    te.Step();
  }
  EXPECT_EQ(AudioMixer::Current().backlog(), 0u);
  capture->Clear();
  capture->RenderSeconds(0.2);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(Level(0.02, 0.15), 0.3 * 0.5 * kSineRms, 0.003);
  EXPECT_NEAR(s->time(), 0.2 + 256.0 / kRate, 1e-4);  // the last Play, taken at the last 256-frame render
}

TEST_F(Mixer, AStreamedClipPlaysLikeItsDecodedSamples) {
  // 12 s is past the streaming limit; the same tone 2 s long is decoded whole.
  auto file = testkit::OggFile(testkit::Tone(440, 12, 44100, 2, 0.5f), 2, 44100, 0.2f);
  std::string error;
  auto streamed = AudioClip::Decode(file, "long", &error);
  ASSERT_TRUE(streamed) << error;
  ASSERT_TRUE(streamed->streamed());
  EXPECT_EQ(streamed->channels(), 2);
  EXPECT_EQ(streamed->frequency(), 44100);
  EXPECT_NEAR(streamed->length(), 12, 0.001);

  AudioSource* s = Source();
  s->SetClip(streamed);
  s->SetLoop(true);
  s->Play();
  capture->RenderSeconds(0.5);
  EXPECT_NEAR(Pitch(0.05, 0.4), 440, 1);
  EXPECT_NEAR(Level(0.05, 0.4, 1), 0.5 * kSineRms, 0.01);
  s->SetTime(11.8f);  // a seek inside the stream, then around the loop
  capture->RenderSeconds(0.5);
  EXPECT_NEAR(s->time(), 0.3, 0.002);
  EXPECT_NEAR(Level(0.55, 0.15), 0.5 * kSineRms, 0.01);
  EXPECT_NEAR(Level(0.85, 0.1), 0.5 * kSineRms, 0.01);
  EXPECT_NEAR(Pitch(0.85, 0.1), 440, 3);
  s->Stop();
  te.Step();  // the decoder comes back to the frame loop and is freed
}
