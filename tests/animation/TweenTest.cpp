// The tween clock: delays, directions, repeats, ping-pong, 0-second tweens and the start value.
#include <cmath>

#include "animation/ScaleAnimation.h"
#include "engine/Transform.h"
#include "tests/animation/AnimationFixture.h"

using namespace animtest;
using redoubt::FrameAnimation;
using redoubt::TweenPlayType;

namespace {

using TweenTest = AnimationTest;

// The values the tests expect of a tween's default curve: 0 at 0, 1 at 1, and steep early on, so
// Ease(0.5) = 0.85 - 0.175 = 0.675, the literal that several tests below compare against.
float Ease(float t) { return 1.7f * t - 0.7f * t * t; }

// Runs a tween to its end (at most `frames` updates) and counts the finished callbacks.
int RunToEnd(testkit::TestEngine& test, RecordingTween* tween, int frames = 200) {
  // The callback set here refers to this local, so a tween that is to finish after RunToEnd has
  // returned needs a new callback first. Any callback the test had set is replaced.
  int finished = 0;
  tween->finishedCallBack = [&finished](FrameAnimation*) { ++finished; };
  // isPlaying is tested before each step, so a tween that is already over gets no update and the
  // count stays 0.
  for (int i = 0; i < frames && tween->isPlaying; ++i) test.Step();
  return finished;
}

TEST_F(TweenTest, AForwardDelaySpendsTimeAtTheStartValueAndTheClockCountsSeconds) {
  auto* tween = Make<RecordingTween>();
  tween->delay = 0.5f;
  tween->duration = 1;
  tween->Play(0);
  EXPECT_FLOAT_EQ(tween->fps, 1);
  EXPECT_FLOAT_EQ(tween->length(), 1.5f);
  ASSERT_EQ(tween->values, (std::vector<float>{0}));  // curve(0) shown for the delay
  test.Step(4);  // clock at 0, 0.125, 0.25, 0.375: still inside the delay
  EXPECT_EQ(tween->values.size(), 1u);
  test.Step(3);  // 0.5, 0.625, 0.75
  ASSERT_EQ(tween->values.size(), 4u);
  EXPECT_NEAR(tween->values[1], Ease(0), 1e-6f);
  EXPECT_NEAR(tween->values[2], Ease(0.125f), 1e-6f);
  EXPECT_NEAR(tween->values[3], Ease(0.25f), 1e-6f);
  EXPECT_EQ(RunToEnd(test, tween), 1);
  EXPECT_FLOAT_EQ(tween->values.back(), 1);
}

// Backward, the clock falls from delay + duration = 1.25 to 0. The delay is the part above the
// duration, so it still comes first, and below that the clock itself is the curve position, with
// no delay to subtract: 0.875 shows Ease(0.875).
TEST_F(TweenTest, ABackwardTweenStartsAtItsEndAndSpendsItsDelayFirst) {
  auto* tween = Make<RecordingTween>();
  tween->isClock = false;
  tween->delay = 0.25f;
  tween->duration = 1;
  tween->Play(0.75f);  // the frame is ignored backward
  EXPECT_FLOAT_EQ(tween->fframe, 1.25f);
  ASSERT_EQ(tween->values, (std::vector<float>{1}));
  test.Step(2);  // clock 1.25, 1.125: delay
  EXPECT_EQ(tween->values.size(), 1u);
  test.Step();   // clock 1: curve(1)
  EXPECT_FLOAT_EQ(tween->values.back(), 1);
  test.Step();
  EXPECT_NEAR(tween->values.back(), Ease(0.875f), 1e-6f);
  EXPECT_EQ(RunToEnd(test, tween), 1);
  EXPECT_FLOAT_EQ(tween->values.back(), 0);
}

struct RunCase {
  const char* name;
  TweenPlayType type;
  int repeats;
  int updates;      // until the end
  float lastValue;
};

// Each run takes 8 updates, and one more is needed because the first update shows clock 0. That
// gives 8 + 1 = 9 for one run, 3 * 8 + 1 = 25 for three and 2 * 8 + 1 = 17 for there and back.
TEST_F(TweenTest, RepeatsAndPingPongEndWhereTheyShould) {
  // A second of tween at eight updates per second.
  const RunCase cases[] = {
      {"normal", TweenPlayType::Normal, 0, 9, 1},
      {"normal, three times", TweenPlayType::Normal, 2, 25, 1},
      {"ping-pong: there and back", TweenPlayType::PingPong, 0, 17, 0},
      {"ping-pong with one more backward run", TweenPlayType::PingPong, 1, 25, 0},
  };
  for (const RunCase& c : cases) {
    auto* tween = Make<RecordingTween>();
    tween->tweenType = c.type;
    tween->SetRepeat(c.repeats);
    tween->Play(0);
    int updates = 0, finished = 0;
    tween->finishedCallBack = [&finished](FrameAnimation*) { ++finished; };
    // The limit of 100 keeps a tween that never ends from hanging the test; the count would then
    // differ from every expected number and the case would fail.
    while (tween->isPlaying && updates < 100) {
      test.Step();
      ++updates;
    }
    EXPECT_EQ(updates, c.updates) << c.name;
    EXPECT_EQ(finished, 1) << c.name;
    EXPECT_FLOAT_EQ(tween->values.back(), c.lastValue) << c.name;
  }
}

TEST_F(TweenTest, LoopingTweensNeverEnd) {
  for (TweenPlayType type : {TweenPlayType::Normal, TweenPlayType::PingPong}) {
    auto* tween = Make<RecordingTween>();
    tween->tweenType = type;
    tween->isLoop = true;
    tween->Play(0);
    // 100 updates are 12.5 seconds, about twelve runs of a one-second tween, so many turns and
    // restarts are covered without a finished callback.
    EXPECT_EQ(RunToEnd(test, tween, 100), 0);
    EXPECT_TRUE(tween->isPlaying);
    // The small margin above 1 allows for float rounding in the curve. A NaN fails as well,
    // because both comparisons are false for it.
    for (float v : tween->values) EXPECT_TRUE(v >= 0 && v <= 1.0001f) << v;
  }
}

TEST_F(TweenTest, IntervalCallbackFiresOnEveryUpdate) {
  auto* tween = Make<RecordingTween>();
  // Ten seconds are 80 updates, so the seven steps stay well inside the first run. The callback is
  // set before Play, and the exact count of 7 shows that Play itself does not call it.
  tween->duration = 10;
  int calls = 0;
  tween->intervalCallBack = [&calls](FrameAnimation*) { ++calls; };
  tween->Play(0);
  test.Step(7);
  EXPECT_EQ(calls, 7);
}

// With no length to run, Play must finish the tween by itself, so no step is made here. The end
// value depends on direction and type: 1 forward, 0 backward, and 0 for ping-pong, which comes
// back to its start.
TEST_F(TweenTest, AZeroSecondTweenEndsAtOnceAtItsEndValue) {
  struct Case {
    bool forward;
    TweenPlayType type;
    float end;
  };
  for (Case c : {Case{true, TweenPlayType::Normal, 1}, Case{false, TweenPlayType::Normal, 0},
                 Case{true, TweenPlayType::PingPong, 0}}) {
    auto* tween = Make<RecordingTween>();
    tween->duration = 0;
    tween->isClock = c.forward;
    tween->tweenType = c.type;
    int finished = 0;
    // This has to be set before Play, since the finished callback fires inside that call.
    tween->finishedCallBack = [&finished](FrameAnimation*) { ++finished; };
    tween->Play(0);
    EXPECT_FALSE(tween->isPlaying);
    EXPECT_EQ(finished, 1);
    ASSERT_FALSE(tween->values.empty());
    // A position worked out as elapsed time over duration would be 0 / 0 here, which is NaN, and a
    // NaN would go straight into whatever the tween drives.
    for (float v : tween->values) EXPECT_FALSE(std::isnan(v));
    EXPECT_FLOAT_EQ(tween->values.back(), c.end);
  }
  // After a delay it jumps to the end.
  auto* delayed = Make<RecordingTween>();
  delayed->duration = 0;
  delayed->delay = 0.25f;
  delayed->Play(0);
  // The delay still has to be spent, so unlike the cases above this tween is playing when Play
  // returns.
  EXPECT_TRUE(delayed->isPlaying);
  EXPECT_EQ(RunToEnd(test, delayed), 1);
  for (float v : delayed->values) EXPECT_FALSE(std::isnan(v));
  EXPECT_FLOAT_EQ(delayed->values.back(), 1);
}

TEST_F(TweenTest, StartValueIsShownOnEnableAsTheCurveAtThatValue) {
  auto* go = engine::GameObject::Create("start");
  // The object is inactive while the fields are set, so that enabling it is what first acts on
  // startValue.
  go->SetActive(false);
  auto* tween = go->AddComponent<RecordingTween>();
  tween->startValue = 0.5f;
  tween->duration = 2;
  go->SetActive(true);
  ASSERT_EQ(tween->values.size(), 1u);
  // startValue is a curve position, not a time. Divided by the duration of 2 it would be 0.25, and
  // the curve would show about 0.381 instead of 0.675.
  EXPECT_NEAR(tween->values[0], 0.675f, 1e-6f);  // curve(0.5), not curve(0.25)
  EXPECT_FLOAT_EQ(tween->fframe, 0.5f);
}

TEST_F(TweenTest, StopShowsTheValueAtTheFrameUnlessItIsInsideTheDelay) {
  auto* tween = Make<RecordingTween>();
  tween->delay = 0.5f;
  tween->Play(0);
  // Play(0) has already recorded the start value; clearing it leaves only what Stop shows.
  tween->values.clear();
  tween->Stop(0.25f);
  EXPECT_TRUE(tween->values.empty());
  // Frame 1 lies 0.5 s past the delay, half of the one-second duration, hence the curve at 0.5.
  // Frame 0.25 above is inside the delay and shows nothing.
  tween->Stop(1);
  ASSERT_EQ(tween->values.size(), 1u);
  EXPECT_NEAR(tween->values[0], 0.675f, 1e-6f);
  EXPECT_FALSE(tween->isPlaying);
}

TEST_F(TweenTest, AutoPlayOnEnableAndPlayOnAwake) {
  auto* go = engine::GameObject::Create("auto");
  go->SetActive(false);
  auto* tween = go->AddComponent<RecordingTween>();
  tween->isAutoPlay = true;
  go->SetActive(true);
  EXPECT_TRUE(tween->isPlaying);
  // The tween must be over before the object is switched off and on, so that isPlaying afterwards
  // can only come from a new start.
  RunToEnd(test, tween);
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(tween->isPlaying);  // again on every enable
}

TEST_F(TweenTest, ScaleFollowsTheCurveUnclamped) {
  auto* scale = Make<redoubt::ScaleAnimation>();
  auto curve = std::make_shared<engine::AnimationCurve>();
  curve->AddKey(0, 0, 0, 0);
  curve->AddKey(0.5f, 1.5f, 0, 0);  // overshoots
  curve->AddKey(1, 1, 0, 0);
  scale->SetAnimationCurve(curve);
  scale->from = {1, 1, 1};
  scale->to = {3, 2, 1};
  scale->Play(0);
  test.Step(5);  // the fifth update shows clock 0.5
  engine::Vector3 s = scale->transform()->localScale();
  // The curve gives 1.5 at its middle key, so x = 1 + (3 - 1) * 1.5 = 4 and y = 1 + (2 - 1) * 1.5
  // = 2.5. A clamped blend would stop at 3 and 2. z has equal ends and stays 1.
  EXPECT_FLOAT_EQ(s.x, 4);
  EXPECT_FLOAT_EQ(s.y, 2.5f);
  EXPECT_FLOAT_EQ(s.z, 1);
}

TEST_F(TweenTest, EachTweensCurveIsItsOwnOnceAskedFor) {
  auto* a = Make<redoubt::ScaleAnimation>();
  auto* b = Make<redoubt::ScaleAnimation>();
  EXPECT_NEAR(a->Curve(0.5f), 0.675f, 1e-6f);  // the default, before anyone asked
  // Only the pointer is const. The curve behind it is the one the tween evaluates, so the AddKey
  // below changes the tween without another SetAnimationCurve.
  const auto curve = a->animationCurve();
  ASSERT_TRUE(curve);
  EXPECT_EQ(a->animationCurve(), curve);  // the same one every time
  EXPECT_NE(b->animationCurve(), curve);
  curve->AddKey(0.5f, 2, 0, 0);
  EXPECT_FLOAT_EQ(a->Curve(0.5f), 2);  // an edit of a's curve moves a...
  EXPECT_NEAR(b->Curve(0.5f), 0.675f, 1e-6f);  // ...and no other tween
  // A tween made after the edit must start from the unchanged default too, so the edit may not
  // reach a curve that new tweens share.
  EXPECT_NEAR(Make<redoubt::ScaleAnimation>()->Curve(0.5f), 0.675f, 1e-6f);
  a->SetAnimationCurve(nullptr);
  EXPECT_FLOAT_EQ(a->Curve(0.25f), 0.25f);  // no curve: linear
  // A null curve that was set on purpose stays null: asking for it does not bring the default
  // back.
  EXPECT_EQ(a->animationCurve(), nullptr);
}

}  // namespace
