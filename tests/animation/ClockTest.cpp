// The per-component clock (pause, time scales, fixed steps), wait timers and the animation tool.
#include "animation/ScaleAnimation.h"
#include "engine/Engine.h"
#include "engine/Transform.h"
#include "tests/animation/AnimationFixture.h"

using namespace animtest;
using redoubt::AnimationTool;
using redoubt::TrunkAnimation;

namespace {

// Adds up the steps it is given.
class StepCounter : public TrunkAnimation {
  REDOUBT_CLASS(StepCounter, TrunkAnimation)
 public:
  template <class D>
  static void Declare(D&) {}
  // A double, so adding up the float steps brings in little rounding of its own.
  double total = 0;
  // A paused clock leaves the total at zero whether it passes a zero step or makes no call.
  void OnUpdate(float step) override { total += step; }
};

using ClockTest = AnimationTest;

// One row of the table: the global switches, the two time scales, the component's own opt-outs and
// the resulting total.
struct StepCase {
  const char* name;
  bool realTime, fixedCapped, paused;
  // The global scale belongs to AnimationTool, the engine scale to engine::Time; the rows vary
  // them separately to tell their effects apart.
  float globalScale, engineScale;
  bool receivePause, receiveScale, unscaled;
  double expected;  // seconds counted over 8 frames of 0.125 s
};

// Eight frames of 0.125 s make one second, so in the real-time rows the expected total is simply
// the scale that applies. The fixed rows count the 0.05 s gap per frame instead, 0.4 s in all. In
// the capped row an engine scale of 0.2 shrinks the frame to 0.025 s, less than the gap, which
// gives 0.2 s.
TEST_F(ClockTest, StepFollowsTheGlobalSettings) {
  const StepCase cases[] = {
      {"real time", true, false, false, 1, 1, true, true, false, 1},
      {"global time scale", true, false, false, 2, 1, true, true, false, 2},
      {"opted out of the time scale", true, false, false, 2, 1, true, false, false, 1},
      {"engine time scale", true, false, false, 1, 0.5f, true, true, false, 0.5},
      {"unscaled engine time", true, false, false, 1, 0.5f, true, true, true, 1},
      {"fixed gap", false, false, false, 1, 1, true, true, false, 8 * 0.05},
      {"fixed gap capped by the frame", false, true, false, 1, 0.2f, true, true, false, 8 * 0.025},
      {"paused", true, false, true, 1, 1, true, true, false, 0},
      {"ignores the pause", true, false, true, 1, 1, false, true, false, 1},
  };
  for (const StepCase& c : cases) {
    // The settings are static and outlive a row, so each row sets them all again.
    AnimationTool::isRealTime = c.realTime;
    AnimationTool::isFixedUnRealTime = c.fixedCapped;
    AnimationTool::isPaused = c.paused;
    AnimationTool::timeScale = c.globalScale;
    engine::Time::SetTimeScale(c.engineScale);
    auto* counter = Make<StepCounter>();
    // Matters to the rows that are not in real time; the others count the frame's length.
    counter->gap = 0.05f;
    counter->isReceivePause = c.receivePause;
    counter->isReceiveTimeScale = c.receiveScale;
    counter->unScaleTimeScale = c.unscaled;
    test.Step(8);
    // The tolerance is needed because 0.05 has no exact float value.
    EXPECT_NEAR(counter->total, c.expected, 1e-5) << c.name;
    engine::Object::Destroy(counter->gameObject());
    // Destruction waits for the end of the frame; this step completes it before the next row
    // changes the settings.
    test.Step();
  }
  engine::Time::SetTimeScale(1);
}

// Follows timers of 0, 0.5 and 1 second on one component, told apart by the ids 7, 8 and 9.
TEST_F(ClockTest, WaitTimersCountTheComponentsClock) {
  auto* counter = Make<StepCounter>();
  engine::TaskHandle none = counter->StartTask(counter->WaitTime(0, 7));
  EXPECT_TRUE(none.done());  // ends on its first resume
  EXPECT_EQ(counter->waitCount(), 0u);

  engine::TaskHandle half = counter->StartTask(counter->WaitTime(0.5f, 8));
  engine::TaskHandle one = counter->StartTask(counter->WaitTime(1, 9));
  // Both timers are registered as soon as their tasks start, before a frame has passed.
  EXPECT_EQ(counter->waitCount(), 2u);
  // Three frames use up 0.375 of the 0.5 seconds, so 0.125 is left and the fourth frame ends the
  // wait. Eighths are exact in a float.
  test.Step(3);
  EXPECT_FALSE(half.done());
  EXPECT_FLOAT_EQ(counter->WaitRemaining(8), 0.125f);
  test.Step();
  EXPECT_TRUE(half.done());  // at the end of the frame that reached it
  EXPECT_EQ(counter->waitCount(), 1u);
  AnimationTool::isPaused = true;
  // Twenty paused frames are 2.5 seconds, more than the timer has left, yet it must still hold the
  // 0.5 it had after four frames.
  test.Step(20);
  EXPECT_FALSE(one.done());
  EXPECT_FLOAT_EQ(counter->WaitRemaining(9), 0.5f);
  AnimationTool::isPaused = false;
  // The remaining 0.5 seconds take exactly four more frames.
  test.Step(4);
  EXPECT_TRUE(one.done());
  EXPECT_EQ(counter->waitCount(), 0u);
}

// Removes timers in three ways, by stopping a task, by running out and by deactivating the object,
// and checks that the others keep their times.
TEST_F(ClockTest, AStoppedWaitLeavesNoTimerBehind) {
  auto* counter = Make<StepCounter>();
  engine::TaskHandle a = counter->StartTask(counter->WaitTime(5, 1));
  engine::TaskHandle b = counter->StartTask(counter->WaitTime(1, 2));
  engine::TaskHandle c = counter->StartTask(counter->WaitTime(5, 3));
  // The first of the three is stopped, so the entries after it are the ones at risk.
  counter->StopTask(a);
  test.Step();
  EXPECT_EQ(counter->waitCount(), 2u);
  // With the step before, eight frames or one second have passed: the second wait ends and the
  // third has 5 - 1 = 4 seconds left.
  test.Step(7);
  EXPECT_TRUE(b.done());
  EXPECT_FLOAT_EQ(counter->WaitRemaining(3), 4);  // the moved entry kept its own time
  counter->gameObject()->SetActive(false);        // stops every task of the component
  // Checked without a step, as the timers must go at once with the object's tasks.
  EXPECT_EQ(counter->waitCount(), 0u);
}

// A wait of zero ends at once but still takes an id, so the next one gets 2.
TEST_F(ClockTest, ToolWaitsIssueIdsFromOneAndObeyThePause) {
  engine::TaskHandle zero = AnimationTool::Run(AnimationTool::Wait(0));
  EXPECT_TRUE(zero.done());
  EXPECT_EQ(AnimationTool::waitId, 1);
  engine::TaskHandle one = AnimationTool::Run(AnimationTool::Wait(1));
  EXPECT_EQ(AnimationTool::waitId, 2);
  AnimationTool::isPaused = true;
  // Thirty frames are 3.75 seconds, well past the one-second wait if the pause were ignored.
  test.Step(30);
  EXPECT_FALSE(one.done());
  AnimationTool::isPaused = false;
  // One second takes eight frames; the ninth is leeway.
  EXPECT_TRUE(test.StepUntil([&] { return one.done(); }, 9));
}

// The start scale has three different parts, which shows what is kept: x is used for y as well,
// and z becomes 1 in place of 7.
TEST_F(ClockTest, YieldScaleFromTheCurrentScaleForcesZToOne) {
  auto* go = engine::GameObject::Create("card");
  go->transform()->SetLocalScale({0.25f, 3, 7});
  engine::TaskHandle task = AnimationTool::Run(AnimationTool::YieldScale(go, 0.5f, 2));
  // The component is there as soon as the task has been started, with no step in between.
  auto* scale = go->GetComponent<redoubt::ScaleAnimation>();
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->from, (engine::Vector3{0.25f, 0.25f, 1}));
  EXPECT_EQ(scale->to, (engine::Vector3{2, 2, 1}));
  EXPECT_TRUE(test.StepUntil([&] { return task.done(); }, 20));
  EXPECT_EQ(go->transform()->localScale(), (engine::Vector3{2, 2, 1}));
  // The second call reuses the component.
  AnimationTool::Scale(go, 0.5f, 1, 0.5f);
  EXPECT_EQ(go->GetComponents(redoubt::ScaleAnimation::StaticClass()).size(), 1u);
}

// Hides, shows and destroys the same object in turn, so each call starts from what the one before
// left.
TEST_F(ClockTest, HideWithScaleLeavesTheObjectInactiveAndReadyForTheNextShow) {
  auto* go = engine::GameObject::Create("panel");
  engine::TaskHandle hide = AnimationTool::Run(AnimationTool::YieldHideObjectWithScale(go, 0.25f, 1, 0));
  EXPECT_TRUE(test.StepUntil([&] { return hide.done(); }, 20));
  EXPECT_FALSE(go->activeSelf());
  // The hide shrinks the object to 0 but must put the scale back to 1, or a plain SetActive would
  // later show nothing.
  EXPECT_EQ(go->transform()->localScale(), (engine::Vector3{1, 1, 1}));

  engine::TaskHandle show = AnimationTool::Run(AnimationTool::YieldShowObjectWithScale(go, 0.25f, 0, 1));
  // The object must be active at once, before the growing starts.
  EXPECT_TRUE(go->activeSelf());
  EXPECT_TRUE(test.StepUntil([&] { return show.done(); }, 20));
  EXPECT_EQ(go->transform()->localScale(), (engine::Vector3{1, 1, 1}));

  // A weak reference can be asked whether the object is gone; the raw pointer could not be used
  // after its destruction.
  engine::Weak<engine::GameObject> gone(go);
  engine::TaskHandle destroy = AnimationTool::Run(AnimationTool::YieldDestroyObjectWithScale(go, 0.25f, 1, 0));
  EXPECT_TRUE(test.StepUntil([&] { return destroy.done() && !gone; }, 20));
}

// The handles are done without a single step, so a caller waiting on a null target loses no frame.
TEST_F(ClockTest, NullTargetsEndAtOnce) {
  for (engine::TaskHandle h : {AnimationTool::Run(AnimationTool::YieldScale(nullptr, 1, 1)),
                               AnimationTool::Run(AnimationTool::YieldPlayNHide(nullptr)),
                               AnimationTool::Run(AnimationTool::YieldDestroyObjectWithScale(nullptr, 1, 0, 1))})
    EXPECT_TRUE(h.done());
}

TEST_F(ClockTest, WaitsOnAnAnimationWhoseObjectWasDestroyedEnd) {
  auto* go = engine::GameObject::Create("doomed");
  auto* scale = go->AddComponent<redoubt::ScaleAnimation>();
  // A hundred seconds are 800 frames, so the animation cannot finish by itself within this test
  // and the waits can end only through the destruction.
  scale->duration = 100;
  engine::TaskHandle show = AnimationTool::Run(AnimationTool::YieldPlayNShow(scale));
  // Two waiters of different kinds: one in the tool's own task, one on the animation's finish.
  engine::TaskHandle waiting = AnimationTool::Run(scale->YiedWaitFinish());
  test.Step(2);
  EXPECT_FALSE(show.done());
  engine::Object::Destroy(go);
  test.Step(3);  // destroyed at the end of this frame; the waits see it at the next end, the tool's task a frame later
  EXPECT_TRUE(show.done());
  EXPECT_TRUE(waiting.done());
}

// Deactivating the object is not the same as destroying it: the animation stays unfinished and its
// waiter stays pending.
TEST_F(ClockTest, AnInactiveAnimationHoldsItsWaiters) {
  auto* scale = Make<redoubt::ScaleAnimation>();
  engine::TaskHandle play = AnimationTool::Run(scale->YieldPlay());
  scale->gameObject()->SetActive(false);
  // Forty frames are five seconds without progress.
  test.Step(40);
  EXPECT_FALSE(play.done());
  EXPECT_TRUE(scale->isPlaying);
}

}  // namespace
