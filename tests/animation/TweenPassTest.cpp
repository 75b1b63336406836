// The engine's one pass over its tweens: every tween must move exactly as if it were stepped on its
// own, through runs of steady tweens broken by tweens at their ends, callbacks that stop, destroy,
// disable or start tweens during the pass, and pauses of the object.
#include <memory>
#include <vector>

#include "animation/ScaleAnimation.h"
#include "engine/Component.h"
#include "engine/Transform.h"
#include "tests/animation/AnimationFixture.h"

using namespace animtest;
using redoubt::FrameAnimation;
using redoubt::ScaleAnimation;
using redoubt::TTweenAnimation;
using redoubt::TweenPlayType;

namespace {

using TweenPassTest = AnimationTest;

// Steps its twins by hand, one clock at a time, through the per-component clock: the reference the
// pass must match.
class TwinDriver : public engine::Component {
  REDOUBT_CLASS(TwinDriver, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  std::vector<TTweenAnimation*> twins;
  void Update() override {
    for (TTweenAnimation* twin : twins) twin->OnUpdate(static_cast<float>(kFrameStep));
  }
  static constexpr double kFrameStep = 0.125;  // the fixture's frame
};

struct TweenSetup {
  float delay, duration;
  bool backward, pingPong, loop;
  int repeats;
  bool interval;  // an interval callback (the tween leaves the steady path every frame)
};

void Configure(TTweenAnimation* tween, const TweenSetup& s) {
  tween->delay = s.delay;
  tween->duration = s.duration;
  tween->isClock = !s.backward;
  tween->tweenType = s.pingPong ? TweenPlayType::PingPong : TweenPlayType::Normal;
  tween->isLoop = s.loop;
  tween->SetRepeat(s.repeats);
  if (s.interval) tween->intervalCallBack = [](FrameAnimation*) {};
}

TEST_F(TweenPassTest, EveryTweenMovesAsIfSteppedOnItsOwn) {
  // More tweens than one run holds, with ends, turns, delays and callbacks at varied places.
  const std::vector<TweenSetup> kinds = {
      {0, 0.5f, false, false, false, 0, false},   {0.25f, 0.375f, false, true, false, 1, false},
      {0, 1, true, false, true, 0, false},        {0.125f, 0.25f, true, true, true, 0, false},
      {0, 0.625f, false, false, false, 2, true},  {0.5f, 0, false, false, false, 0, false},
      {0, 0.3f, false, true, true, 0, false},     {0.2f, 0.7f, true, false, false, 1, true},
  };
  auto* driverObject = engine::GameObject::Create("twins");
  auto* driver = driverObject->AddComponent<TwinDriver>();
  std::vector<RecordingTween*> passed;
  for (int i = 0; i < 100; ++i) {
    const TweenSetup& s = kinds[static_cast<size_t>(i) % kinds.size()];
    auto* tween = Make<RecordingTween>();
    auto* twin = Make<RecordingTween>("twin");
    for (RecordingTween* t : {tween, twin}) Configure(t, s);
    twin->SetEnabled(false);  // the engine leaves it alone; the driver steps it
    tween->Play(0);
    twin->Play(0);
    passed.push_back(tween);
    driver->twins.push_back(twin);
  }
  test.Step(40);
  for (size_t i = 0; i < passed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(passed[i]->values, static_cast<RecordingTween*>(driver->twins[i])->values);
    EXPECT_FLOAT_EQ(passed[i]->fframe, driver->twins[i]->fframe);
    EXPECT_EQ(passed[i]->isPlaying, driver->twins[i]->isPlaying);
    EXPECT_GT(passed[i]->values.size(), 1u);
  }
}

TEST_F(TweenPassTest, ScaleTweensMatchTheirTwinsOnEveryFrame) {
  // Scale tweens take the runner's own path between their ends and at a looping tween's turns;
  // delays, repeats, a linear curve and callbacks send them the tween's own way. Frame by frame the
  // scale must be the twin's, bit for bit.
  const std::vector<TweenSetup> kinds = {
      {0, 0.5f, false, true, true, 0, false},  {0, 0.375f, true, false, true, 0, false},
      {0, 0.3f, false, false, true, 0, false}, {0.25f, 0.5f, false, true, true, 0, false},
      {0, 0.625f, true, true, false, 1, false}, {0, 0.25f, false, true, true, 0, true},
  };
  auto* driver = engine::GameObject::Create("twins")->AddComponent<TwinDriver>();
  std::vector<ScaleAnimation*> passed;
  for (int i = 0; i < 36; ++i) {
    const TweenSetup& s = kinds[static_cast<size_t>(i) % kinds.size()];
    auto* tween = Make<ScaleAnimation>();
    auto* twin = Make<ScaleAnimation>("twin");
    for (ScaleAnimation* t : {tween, twin}) {
      Configure(t, s);
      t->from = {0.5f, 1, 2};
      t->to = {1.5f, 3, 2 - static_cast<float>(i) / 8};
      if (i % 4 == 3) t->SetAnimationCurve(nullptr);
    }
    twin->SetEnabled(false);
    tween->Play(0);
    twin->Play(0);
    passed.push_back(tween);
    driver->twins.push_back(twin);
  }
  for (int frame = 0; frame < 30; ++frame) {
    test.Step();
    for (size_t i = 0; i < passed.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "tween " << i << ", frame " << frame);
      ASSERT_EQ(passed[i]->transform()->localScale(), driver->twins[i]->transform()->localScale());
      ASSERT_EQ(passed[i]->fframe, driver->twins[i]->fframe);
      ASSERT_EQ(passed[i]->mClock, driver->twins[i]->mClock);
      ASSERT_EQ(passed[i]->isPlaying, driver->twins[i]->isPlaying);
    }
  }
}

TEST_F(TweenPassTest, WritesToAPlayingTweenTakeEffectOnTheNextFrame) {
  // The runner keeps what a steady frame reads; every way of changing it must reach the next frame.
  auto* tween = Make<ScaleAnimation>();
  tween->from = {1, 1, 1};
  tween->to = {2, 2, 2};
  tween->duration = 100;
  tween->isLoop = true;
  tween->Play(0);
  test.Step(3);
  auto scaleX = [&] { return tween->transform()->localScale().x; };
  auto expectShown = [&](float clock, float from, float to, const char* what) {
    SCOPED_TRACE(what);
    test.Step();
    EXPECT_FLOAT_EQ(scaleX(), from + (to - from) * tween->Curve(clock / tween->duration));
  };
  float clock = tween->fframe;
  tween->to = {4, 4, 4};
  tween->SettingsChanged();
  expectShown(clock, 1, 4, "a new end, told");
  tween->fframe = 50;
  tween->SettingsChanged();
  expectShown(50, 1, 4, "a new clock, told");
  tween->ShowFrame(80);  // methods tell on their own
  expectShown(80, 1, 4, "ShowFrame");
  clock = tween->fframe;
  tween->duration = 200;
  tween->SettingsChanged();
  expectShown(clock, 1, 4, "a longer duration");
  tween->isReceivePause = false;
  tween->SettingsChanged();
  redoubt::AnimationTool::isPaused = true;
  clock = tween->fframe;
  expectShown(clock, 1, 4, "the global pause, not obeyed");
  EXPECT_FLOAT_EQ(tween->fframe, clock + static_cast<float>(kFrame));
}

TEST_F(TweenPassTest, ADisabledTweenHoldsItsClockAndResumesOnceEnabled) {
  auto* tween = Make<RecordingTween>();
  tween->duration = 1;
  tween->Play(0);
  test.Step(2);
  float held = tween->fframe;
  size_t shown = tween->values.size();
  tween->SetEnabled(false);
  test.Step(3);
  EXPECT_FLOAT_EQ(tween->fframe, held);
  EXPECT_EQ(tween->values.size(), shown);
  tween->SetEnabled(true);
  test.Step();
  EXPECT_FLOAT_EQ(tween->fframe, held + 0.125f);  // one step per frame, not one per hand-over
  tween->gameObject()->SetActive(false);
  test.Step(2);
  EXPECT_FLOAT_EQ(tween->fframe, held + 0.125f);
}

TEST_F(TweenPassTest, CallbacksDuringThePassMayStopDestroyOrStartOtherTweens) {
  // One tween ends on the second frame and, from its callback, stops a steady neighbour, destroys
  // another at once and starts a new one; the stopped and destroyed ones move no more, the new
  // one from the next frame on.
  auto* ending = Make<RecordingTween>();
  ending->duration = 0.125f;
  std::vector<RecordingTween*> steady;
  for (int i = 0; i < 40; ++i) {
    auto* tween = Make<RecordingTween>();
    tween->duration = 10;
    tween->Play(0);
    steady.push_back(tween);
  }
  RecordingTween* started = nullptr;
  RecordingTween* stopped = steady[3];
  ending->finishedCallBack = [&](FrameAnimation*) {
    stopped->Stop(0);
    engine::Object::DestroyImmediate(steady[5]->gameObject());
    started = Make<RecordingTween>("late");
    started->duration = 1;
    started->Play(0);
  };
  ending->Play(0);
  test.Step(2);
  ASSERT_NE(started, nullptr);
  EXPECT_FALSE(stopped->isPlaying);
  size_t stoppedShown = stopped->values.size();
  EXPECT_EQ(started->values.size(), 1u);  // only what Play showed
  test.Step(2);
  EXPECT_EQ(stopped->values.size(), stoppedShown);
  EXPECT_EQ(started->values.size(), 3u);
  EXPECT_FLOAT_EQ(steady[39]->fframe, 0.5f);  // the rest ran on through every frame
}

}  // namespace
