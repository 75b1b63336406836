// The audio manager heard through the capture device: volumes, persistence, clips, the three kinds of
// effect channel, music crossfades, remembered positions, pause and resume, and its Lua surface.
#include <cmath>

#include "audio/AudioClipPrefab.h"
#include "audio/AudioManager.h"
#include "bind/LuaServer.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/PlayerPrefs.h"
#include "engine/VideoPlayer.h"
#include "startup/HostClasses.h"
#include "tests/engine/audio/AudioFixture.h"

using namespace redoubt;
using engine::AudioSource;

namespace {

// RMS of a sine of amplitude 1, which is 1 / sqrt(2). The test clips have amplitude 0.5, so a clip
// played at volume v should measure v * 0.5 * kSineRms.
constexpr double kSineRms = 0.70710678;
// An integer division, so game time and sound keep step only when the sample rate is a multiple of
// 60: 48000 gives 800, for instance.
constexpr int kFrameSamples = engine::AudioMixer::kSampleRate / 60;  // sound per frame of the 60 Hz test clock

// Gives each test a new manager with five registered clips and preferences in a temporary
// directory. Run moves the game clock and the captured sound forward together, and Now and
// LevelNow then measure the end of the capture.
class AudioManagerTest : public AudioFixture {
 protected:
  AudioManagerTest() {
    saved_ = engine::Application::info().persistentDataPath;
    // The path must change before Reload, so that the preferences are read from the empty
    // temporary directory and the manager created below starts from its defaults.
    engine::Application::info().persistentDataPath = dir_.path();
    engine::PlayerPrefs::Reload();
    engine::ClassLists::Install(AudioClasses());
    // preName is static and outlives any manager, so it is reset here and again in the destructor
    // to keep one test's prefix out of the next.
    AudioManager::preName = std::string();
    NewManager();
    auto* clips = engine::GameObject::Create("clips")->AddComponent<AudioClipPrefab>();
    // The three music clips are 30 s long, more than any test plays, and differ in pitch so that
    // Pitch can tell which one is heard. "click" is short enough to end within a test.
    for (auto [name, hz, seconds] : {std::tuple{"a", 300.0, 30.0}, {"b", 500.0, 30.0}, {"c", 700.0, 30.0},
                                      {"click", 1000.0, 0.2}, {"long", 400.0, 1.0}})
      clips->audioClips.push_back(Named(name, hz, seconds));
    manager->AddClips(clips->gameObject());
  }
  ~AudioManagerTest() override {
    // The destructor body runs before the members are destroyed, so dir_ still exists, and Reload
    // comes before the path is restored so that it reads this directory and not the saved one.
    engine::PlayerPrefs::Reload();
    engine::Application::info().persistentDataPath = saved_;
    AudioManager::preName = std::string();
  }

  static std::shared_ptr<engine::AudioClip> Named(const char* name, double hz, double seconds) {
    // One channel at amplitude 0.5, which leaves room for two clips at full volume to sound
    // together without exceeding 1.
    return engine::AudioClip::FromSamples(name, testkit::Tone(hz, seconds, kRate, 1, 0.5f), 1, kRate);
  }
  void NewManager() {
    // This does not remove an earlier manager. A test that wants a restart destroys the old object
    // first, then calls this to point both members at the new one.
    auto* go = engine::GameObject::Create("AudioManager");
    controller = go->AddComponent<AudioVolumeController>();
    manager = go->AddComponent<AudioManager>();
    manager->avController = controller;
  }
  // Frames of the game clock with the sound that goes with them.
  void Run(double seconds) {
    // Time is rounded to whole frames: Run(2.1) is 126 frames, and Run(0.02) is 1.2, so one frame.
    for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i) {
      // The step comes before the sound, so a volume set by this frame's update is already heard
      // in this frame's samples.
      te.Step();
      capture->Render(kFrameSamples);
    }
  }
  // Seconds of captured sound, not game time. Only Run adds to it; a bare te.Step() does not.
  double Now() const { return static_cast<double>(capture->frames()) / kRate; }
  // Measures the stretch that ends now, so the time just run must be at least `seconds` long or
  // older sound is mixed into the result.
  double LevelNow(double seconds = 0.05) const { return Level(Now() - seconds, seconds); }

  testkit::TempDir dir_;
  std::filesystem::path saved_;
  // Both pointers belong to the scene object and are invalid once it is destroyed, until
  // NewManager sets them again.
  AudioManager* manager = nullptr;
  AudioVolumeController* controller = nullptr;
};

}  // namespace

TEST_F(AudioManagerTest, VolumesMultiplyUserControllerAndRate) {
  struct Case {
    float user, userEffect, music, effect, rate;
  };
  for (Case c : {Case{1, 1, 1, 1, 1}, Case{0.5f, 0.8f, 1, 1, 1}, Case{0.5f, 0.8f, 0.5f, 0.25f, 1}, Case{0.5f, 0.8f, 0.5f, 0.25f, 0.5f},
                 Case{0, 1, 1, 1, 0.9f}}) {
    SCOPED_TRACE(testing::Message() << c.user << " " << c.userEffect << " " << c.music << " " << c.effect << " " << c.rate);
    controller->musicVolume = c.music;
    controller->effectVolume = c.effect;
    manager->SetSoundVolume(c.user);
    manager->SetEffectVolume(c.userEffect);
    manager->SetRateVolume(c.rate);
    // For the fourth case, m = 0.5 * 0.5 * 0.5 = 0.125 and e = 0.8 * 0.25 * 0.5 = 0.1. The loop
    // then plays at 0.1 * 0.5 = 0.05 and channel 3 at 0.1 * 0.8 = 0.08.
    float m = c.user * c.music * c.rate, e = c.userEffect * c.effect * c.rate;
    EXPECT_FLOAT_EQ(manager->soundVolume(), m);
    EXPECT_FLOAT_EQ(manager->effectVolume(), e);
    manager->PlayEffectLoop("long", 0.5f);
    // Each case uses channel 3 again with the same priority, which replaces the earlier click, so
    // the volume read below belongs to this case.
    manager->PlayEffectStopPrev("click", 0.8f, 3, 1);
    EXPECT_FLOAT_EQ(manager->loopChannel()->volume(), e * 0.5f);
    EXPECT_FLOAT_EQ(manager->effectChannel(3)->volume(), e * 0.8f);
    manager->SetRateVolume(1);
    manager->SetRateVolume(c.rate);  // re-applies both: the loop keeps its own v
    EXPECT_FLOAT_EQ(manager->loopChannel()->volume(), e * 0.5f);
  }
  // The last case set the user volumes 0 and 1 with a rate of 0.9. The stored values are exactly 0
  // and 1, so the rate and the controller's factors are not saved with them.
  EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(AudioManager::kMusicVolumeKey), 0);
  EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat(AudioManager::kEffectVolumeKey), 1);

  engine::LogCapture log;  // no controller: its multipliers count as 1, with one warning
  manager->avController = nullptr;
  manager->SetSoundVolume(0.4f);
  manager->SetRateVolume(0.5f);
  manager->PlayEffect("click", 1);
  // 0.4 * 0.5 = 0.2 for music. The effect volume is 1 * 0.5, its user part being left from the
  // last case.
  EXPECT_FLOAT_EQ(manager->soundVolume(), 0.2f);
  EXPECT_FLOAT_EQ(manager->effectVolume(), 0.5f);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no avController"), 1);
}

TEST_F(AudioManagerTest, UserVolumesSurviveARestartAndTheRestDoesNot) {
  manager->SetSoundVolume(0.3f);
  manager->SetEffectVolume(0.6f);
  manager->SetRateVolume(0.5f);
  manager->mute = true;
  engine::Object::DestroyImmediate(manager->gameObject());
  EXPECT_EQ(AudioManager::instance(), nullptr);
  // The values have to be on disk before Reload, which stands for a new process that has only the
  // file to read.
  ASSERT_TRUE(engine::PlayerPrefs::Save());
  engine::PlayerPrefs::Reload();  // as a new process reads them
  NewManager();
  EXPECT_EQ(AudioManager::instance(), manager);
  // These two are the user's own settings without any multiplier, so the 0.5 rate set before the
  // restart must not show in them.
  EXPECT_FLOAT_EQ(manager->mGlobalVolume(), 0.3f);
  EXPECT_FLOAT_EQ(manager->mGlobalEffectVolume(), 0.6f);
  EXPECT_FLOAT_EQ(manager->rateVolume(), 1);
  EXPECT_FALSE(manager->mute);
  EXPECT_FALSE(manager->GetAudioClip("a"));  // clips are registered again by the scripts
}

TEST_F(AudioManagerTest, ClipLookupFirstRegistrationWinsAndThePrefixIsTriedFirst) {
  auto* more = engine::GameObject::Create("more")->AddComponent<AudioClipPrefab>();
  // A repeated name, a null entry and a prefixed name. The null in the middle must not keep "ui_a"
  // behind it from being registered.
  more->audioClips = {Named("a", 999, 0.1), nullptr, Named("ui_a", 999, 0.1)};
  auto first = manager->GetAudioClip("a");
  manager->AddClips(more->gameObject());
  manager->AddClips(nullptr);
  manager->AddClips(engine::GameObject::Create("no list"));
  EXPECT_EQ(manager->GetAudioClip("a"), first);
  AudioManager::preName = "ui_";
  EXPECT_EQ(manager->GetAudioClip("a"), more->audioClips[2]);
  // There is no "ui_b", so the lookup falls back to the plain name.
  EXPECT_EQ(manager->GetAudioClip("b")->name(), "b");
  EXPECT_FALSE(manager->GetAudioClip("nothing"));
}

TEST_F(AudioManagerTest, EffectsSoundAtEffectVolumeTimesTheirOwnAndMuteSilencesOneShotsOnly) {
  manager->SetEffectVolume(0.5f);
  manager->PlayEffect("click", 0.8f);
  Run(0.1);
  // 0.5 * 0.8 * 0.5 * 0.707 is about 0.141; applying the effect volume twice would halve it. The
  // window starts 0.01 s in and ends before 0.1 s, so it lies wholly inside the click.
  EXPECT_NEAR(Level(0.01, 0.08), 0.5 * 0.8 * 0.5 * kSineRms, 0.003);  // E × v, once
  manager->PlayEffect("nothing", 1);  // unknown names are ignored
  Run(0.15);
  // The click ends at 0.2 s, so any sound from 0.21 s on could only come from the unknown name.
  EXPECT_EQ(testkit::FirstSound(capture->samples(), Frame(0.21)), -1);

  // Clearing the capture removes the audible click, so that the silence check below covers only
  // what is played while muted.
  capture->Clear();
  manager->mute = true;
  manager->PlayEffect("click", 1);
  Run(0.1);
  EXPECT_EQ(testkit::FirstSound(capture->samples()), -1);
  manager->PlayEffectLoop("click", 1);
  Run(0.5);
  EXPECT_TRUE(manager->loopChannel()->isPlaying());
  EXPECT_NEAR(LevelNow(0.1), 0.5 * 0.5 * kSineRms, 0.005);  // loops past its 0.2 s
  manager->StopEffectLoop();
  // Mute does not stop numbered channels either: the click starts on channel 2 although mute is
  // still set.
  manager->PlayEffectStopPrev("click", 1, 2, 1);
  Run(0.02);
  EXPECT_TRUE(manager->effectChannel(2)->isPlaying());
}

TEST_F(AudioManagerTest, NumberedChannelsKeepTheirOwnPriority) {
  manager->PlayEffectStopPrev("long", 1, 1, 2);
  // "long" lasts 1 s, so it is still playing when the lower priority asks for its channel.
  Run(0.1);
  manager->PlayEffectStopPrev("click", 1, 1, 1);  // lower than what plays on channel 1: ignored
  EXPECT_EQ(manager->effectChannel(1)->clip()->name(), "long");
  manager->PlayEffectStopPrev("click", 1, 2, 1);  // another channel is not held back by channel 1
  EXPECT_EQ(manager->effectChannel(2)->clip()->name(), "click");
  manager->PlayEffectStopPrev("click", 1, 1, 2);  // equal priority replaces
  EXPECT_EQ(manager->effectChannel(1)->clip()->name(), "click");
  // Priority only protects a clip while it sounds. After 0.3 s the 0.2 s clicks are over, and
  // priority 1 is accepted on a channel last used at 2.
  Run(0.3);  // both clicks ended: any priority plays again
  manager->PlayEffectStopPrev("long", 1, 1, 1);
  EXPECT_EQ(manager->effectChannel(1)->clip()->name(), "long");
}

TEST_F(AudioManagerTest, MusicCrossfadesLinearlyOverTwoSecondsAndThenStopsTheOldTrack) {
  manager->SetSoundVolume(0.8f);
  manager->PlayMusic("a");
  // Slightly more than the two-second fade, so the volume has reached its target exactly.
  Run(2.1);
  AudioSource* a = manager->musicChannel();
  EXPECT_FLOAT_EQ(a->volume(), 0.8f);
  EXPECT_NEAR(LevelNow(), 0.8 * 0.5 * kSineRms, 0.003);
  manager->PlayMusic("a");  // already audible: nothing
  EXPECT_EQ(manager->musicChannel(), a);

  manager->PlayMusic("b");
  AudioSource* b = manager->musicChannel();
  // The new track plays on a channel of its own and musicChannel() moves to it at once, so the old
  // channel has to be kept in a variable to watch it fade out.
  EXPECT_NE(b, a);
  Run(1);
  EXPECT_NEAR(b->volume(), 0.4f, 0.01f);
  EXPECT_NEAR(a->volume(), 0.4f, 0.01f);
  double half = 0.4 * 0.5 * kSineRms;  // two tones at half volume each
  // Two tones of different pitch add in power, not in amplitude: sqrt(2) * 0.141 is about 0.2. In
  // 0.1 s both 300 Hz and 500 Hz make whole cycles, so their product averages out.
  EXPECT_NEAR(LevelNow(0.1), std::sqrt(2.0) * half, 0.01);
  Run(1.05);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FLOAT_EQ(b->volume(), 0.8f);
  EXPECT_NEAR(Pitch(Now() - 0.2, 0.2), 500, 2);
  EXPECT_NEAR(LevelNow(), 0.8 * 0.5 * kSineRms, 0.003);
}

TEST_F(AudioManagerTest, AStoppedTrackStartsAgainAndAnUnknownOneChangesNothing) {
  manager->PlayMusic("a");
  Run(2.1);
  manager->StopMusic();
  Run(0.1);
  EXPECT_EQ(manager->GetMusicCurrentTime(), 0);
  // The name is the one played last, but the track was stopped, so the rule that skips an already
  // audible track must not apply.
  manager->PlayMusic("a");
  Run(2.1);
  EXPECT_TRUE(manager->musicChannel()->isPlaying());
  EXPECT_NEAR(LevelNow(), 0.5 * kSineRms, 0.003);
  AudioSource* before = manager->musicChannel();
  manager->PlayMusic("unknown");
  manager->PlayMusicWithTime("unknown", 5);
  Run(0.1);
  EXPECT_EQ(manager->musicChannel(), before);
  // 2.1 s since the restart plus 0.1 s: the unknown names neither stopped nor moved the track.
  EXPECT_NEAR(manager->GetMusicCurrentTime(), 2.2, 0.02);
}

TEST_F(AudioManagerTest, AutoKeepTimeResumesEachTrackWhereItWasLeft) {
  manager->PlayMusicAutoKeepTime("a");
  Run(3);
  manager->PlayMusicAutoKeepTime("b");
  Run(4);
  manager->PlayMusicAutoKeepTime("a");
  // The position is the one at the moment of the switch. The old track goes on sounding while it
  // fades, but that time is not added, or this would be about 5.
  EXPECT_NEAR(manager->GetMusicCurrentTime(), 3, 0.02);
  Run(2.5);
  EXPECT_NEAR(manager->GetMusicCurrentTime(), 5.5, 0.02);
  // No fade and no change of channel for the track already heard: the new position can be read at
  // once, without a step.
  manager->PlayMusicWithTime("a", 1);  // the audible track: a seek
  EXPECT_NEAR(manager->GetMusicCurrentTime(), 1, 1e-6);
}

TEST_F(AudioManagerTest, PauseFadesOutWhileTheTrackRunsAndRestartFadesBackIn) {
  manager->PlayMusic("a");
  Run(2.1);
  manager->PauseMusic();
  EXPECT_TRUE(manager->bgPause());
  Run(1);
  EXPECT_NEAR(manager->musicChannel()->volume(), 0.5f, 0.01f);
  Run(1.1);
  EXPECT_FLOAT_EQ(manager->musicChannel()->volume(), 0);
  // 2.1 + 1 + 1.1 = 4.2: pausing takes only the volume to 0 and leaves the position moving, so a
  // restart does not resume where the pause began.
  EXPECT_NEAR(manager->GetMusicCurrentTime(), 4.2, 0.02);  // it kept running, silently
  EXPECT_LT(LevelNow(), 1e-6);
  manager->PauseMusic();  // already paused: nothing
  manager->RestartMusic();
  Run(1);
  manager->PauseMusic();  // a pause during the restart takes over from where the volume is
  Run(0.1);
  // The restart had reached about 0.5 after one second. Fading on from there, 0.1 s takes only a
  // little off; a fade that began at full volume would still be near 0.95.
  float v = manager->musicChannel()->volume();
  EXPECT_LT(v, 0.5f);
  EXPECT_GT(v, 0.4f);
  Run(2);
  EXPECT_FLOAT_EQ(manager->musicChannel()->volume(), 0);
  manager->RestartMusic();
  Run(2.1);
  EXPECT_FALSE(manager->bgPause());
  EXPECT_FLOAT_EQ(manager->musicChannel()->volume(), 1);
}

TEST_F(AudioManagerTest, AVolumeChangeDuringACrossfadeFinishesIt) {
  manager->PlayMusic("a");
  Run(2.1);
  AudioSource* a = manager->musicChannel();
  manager->PlayMusic("b");
  Run(1);
  // The change ends the fade at once: the new track goes to the new volume and the old one stops,
  // instead of both being left halfway.
  manager->SetSoundVolume(0.6f);
  Run(0.1);
  EXPECT_FALSE(a->isPlaying());  // the old track does not play on for ever
  EXPECT_FLOAT_EQ(manager->musicChannel()->volume(), 0.6f);
  // Longer than a whole fade, so a fade still running underneath would have moved the volume away
  // from 0.6 by the end.
  Run(3);
  EXPECT_FLOAT_EQ(manager->musicChannel()->volume(), 0.6f);
  EXPECT_NEAR(LevelNow(), 0.6 * 0.5 * kSineRms, 0.003);
}

TEST_F(AudioManagerTest, ANewCrossfadeReplacesARunningOne) {
  manager->PlayMusic("a");
  Run(2.1);
  manager->PlayMusic("b");
  Run(1);
  AudioSource* b = manager->musicChannel();
  manager->PlayMusic("c");
  AudioSource* c = manager->musicChannel();
  EXPECT_NE(c, b);
  float peak = 0;
  // One frame per turn, 125 frames or about 2.08 s in all, so that even a single frame in which
  // the outgoing track jumps up is caught.
  for (int i = 0; i < 125; ++i) {
    Run(1.0 / 60);
    if (b->isPlaying()) peak = std::max(peak, b->volume());
  }
  // After one second "b" has risen to about 0.5. Starting its fade-out from the full volume would
  // give a peak near 1.
  EXPECT_LE(peak, 0.51f);  // the outgoing track fades from where it was, never back up
  EXPECT_FALSE(b->isPlaying());
  EXPECT_FLOAT_EQ(c->volume(), 1);
  EXPECT_NEAR(Pitch(Now() - 0.2, 0.2), 700, 2);
}

TEST_F(AudioManagerTest, AVideoStartsAtTheMusicVolume) {
  manager->SetSoundVolume(0.25f);
  auto* video = engine::GameObject::Create("video")->AddComponent<engine::VideoPlayer>();
  video->url = "intro.mp4";
  video->length = 1;
  video->Play();
  te.Step(2);
  EXPECT_TRUE(video->isPlaying());
  // The test sets no volume on the video, so 0.25 can only come from the manager, whose controller
  // and rate factors are 1 here.
  EXPECT_FLOAT_EQ(video->GetDirectAudioVolume(0), 0.25f);
}

TEST_F(AudioManagerTest, ScriptsSeeTheManagerWithItsKinds) {
  engine::LogCapture log;
  InstallClassLists();
  // Created after the class lists are installed, so that its Init finds the classes the script
  // uses.
  auto lua = std::make_unique<bind::LuaServer>();
  lua->Init();
  // A failed assert makes RunString return false, and lastError then names it. The effect volume
  // reads 0.25 * 0.5 = 0.125, as in C++. The channel and priority of PlayEffectStopPrev may be
  // left out, and with the prefix "x_" the name "a" still finds the plain clip. The last loop
  // requires that reading an unexposed member raises an error, not nil.
  EXPECT_TRUE(lua->RunString(R"LUA(
    local m = AudioManager.instance
    assert(m ~= nil)
    m.soundVolume = 0.5
    assert(math.abs(m.soundVolume - 0.5) < 1e-6)
    m.effectVolume = 0.25
    m.rateVolume = 0.5
    assert(math.abs(m.effectVolume - 0.125) < 1e-6)
    m.mute = true
    AudioManager.preName = "x_"
    assert(AudioManager.preName == "x_")
    assert(m:GetAudioClip("a") ~= nil and m:GetAudioClip("zzz") == nil)
    m:PlayEffect("click", 1)
    m:PlayEffectStopPrev("click", 1)
    m:PlayEffectStopPrev("click", 1, 2)
    m:PlayEffectStopPrev("click", 1, 3, 2)
    m:PlayEffectLoop("long", 1)
    m:StopEffectLoop()
    m:StopEffect()
    m:PlayMusic("a")
    m:PlayMusicWithTime("a", 1)
    m:PlayMusicAutoKeepTime("b")
    assert(type(m:GetMusicCurrentTime()) == "number")
    m:PauseMusic()
    m:RestartMusic()
    m:StopMusic()
    assert(m.avController ~= nil and m.avController.musicVolume == 1)
    for _, hidden in ipairs({"mGlobalVolume", "effectLevel", "clipMap", "fadeTime", "bgPause"}) do
      assert(not pcall(function() return m[hidden] end), hidden)
    end
  )LUA", "=test")) << lua->lastError();
  // Once read, the manager is kept as a field: the assignment is undone after the frame's updates, and
  // reported.
  EXPECT_TRUE(lua->RunString("assert(AudioManager.instance ~= nil); AudioManager.instance = nil", "=test"))
      << lua->lastError();
  // The assignment is only undone at the end of a frame, so this step must come before both checks
  // below.
  te.Step();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AudioManager.instance is read-only"));
  EXPECT_TRUE(lua->RunString("assert(AudioManager.instance ~= nil)", "=test")) << lua->lastError();
  // The values the script set are read from the C++ object, which shows that the script worked on
  // this very manager and that undoing the assignment left its state alone.
  EXPECT_TRUE(manager->mute);
  EXPECT_FLOAT_EQ(manager->rateVolume(), 0.5f);
  lua.reset();
}
