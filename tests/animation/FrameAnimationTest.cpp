// The frame clock: ends, repeats, direction, wrapping, callbacks and lazy frame loading.
#include <functional>

#include "tests/animation/AnimationFixture.h"

using namespace animtest;
using redoubt::FrameAnimation;

namespace {

using FrameAnimationTest = AnimationTest;

struct EndCase {
  const char* name;
  bool forward;
  int repeats;
  std::vector<int> shown;  // Play's frame, then one per update, then the frame Stop shows
};

TEST_F(FrameAnimationTest, PlaysToTheEndAndRepeatsNPlusOneTimes) {
  // 8 frames per second at 8 updates per second: one frame per update.
  const EndCase cases[] = {
      {"forward", true, 0, {0, 0, 1, 2, 3, 3}},
      {"backward", false, 0, {3, 3, 2, 1, 0, 0}},
      {"forward twice", true, 1, {0, 0, 1, 2, 3, 0, 1, 2, 3, 3}},
      {"backward three times", false, 2, {3, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 0}},
  };
  for (const EndCase& c : cases) {
    auto* anim = Make<RecordingFrames>();
    anim->fps = 8;
    anim->isClock = c.forward;
    anim->SetRepeat(c.repeats);
    int finished = 0;
    anim->finishedCallBack = [&](FrameAnimation* a) {
      EXPECT_EQ(a, anim);
      ++finished;
    };
    anim->Play(0);
    test.Step(20);
    EXPECT_EQ(anim->shown, c.shown) << c.name;
    EXPECT_EQ(finished, 1) << c.name;
    EXPECT_FALSE(anim->isPlaying) << c.name;
  }
}

TEST_F(FrameAnimationTest, OneUpdateThatWrapsSeveralTimesCountsOneRepeat) {
  auto* anim = Make<RecordingFrames>();
  anim->fps = 80;  // ten frames per update over four frames
  anim->SetRepeat(3);
  anim->Play(0);
  test.Step();
  EXPECT_FLOAT_EQ(anim->fframe, 10);
  test.Step();  // wraps twice, from 10 to 2
  EXPECT_EQ(anim->repeatCout, 2);
  EXPECT_EQ(anim->shown.back(), 2);
  EXPECT_FLOAT_EQ(anim->fframe, 12);
  EXPECT_TRUE(anim->isPlaying);
}

TEST_F(FrameAnimationTest, LoopingNeverEnds) {
  auto* anim = Make<RecordingFrames>();
  anim->fps = 8;
  anim->isLoop = true;
  int finished = 0;
  anim->finishedCallBack = [&](FrameAnimation*) { ++finished; };
  anim->Play(2);
  test.Step(40);
  EXPECT_TRUE(anim->isPlaying);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(anim->repeatCout, 0);
}

TEST_F(FrameAnimationTest, IntervalCallbackFiresOnTheFirstUpdateThenPerWholeFrame) {
  auto* anim = Make<RecordingFrames>();
  anim->frames = 10;
  anim->fps = 4;  // half a frame per update
  std::vector<float> firedAt;
  anim->intervalCallBack = [&](FrameAnimation* a) { firedAt.push_back(a->fframe); };
  anim->Play(0);
  EXPECT_TRUE(firedAt.empty());
  test.Step(6);  // positions seen by the updates: 0, 0.5, 1, 1.5, 2, 2.5
  EXPECT_EQ(firedAt, (std::vector<float>{0, 1, 2}));
}

TEST_F(FrameAnimationTest, PlayStartsAtTheRemainderAndBackwardCountsFromTheEnd) {
  auto* anim = Make<RecordingFrames>();
  anim->Play(6);
  EXPECT_FLOAT_EQ(anim->fframe, 2);
  EXPECT_FLOAT_EQ(anim->prevIntFrame, 1);
  anim->isClock = false;
  anim->Play(1);
  EXPECT_FLOAT_EQ(anim->fframe, 2);  // 4 − 1 − 1
}

TEST_F(FrameAnimationTest, WithoutFramesNothingPlaysAndYieldPlayEndsAtOnce) {
  auto* anim = Make<RecordingFrames>();
  anim->frames = 0;
  engine::TaskHandle task = anim->StartTask(anim->YieldPlay(0));
  EXPECT_FALSE(anim->isPlaying);
  EXPECT_TRUE(task.done());
  EXPECT_TRUE(anim->shown.empty());
}

TEST_F(FrameAnimationTest, FramesLoadLazilyAndReloadOnRequest) {
  auto* anim = Make<RecordingFrames>();
  anim->frames = 5;
  EXPECT_FLOAT_EQ(anim->length(), 5);
  anim->frames = 7;
  EXPECT_FLOAT_EQ(anim->length(), 5);
  anim->ReloadFrame();
  EXPECT_FLOAT_EQ(anim->length(), 7);
  anim->Stop(3);
  EXPECT_EQ(anim->currentFrame(), 3);
  EXPECT_EQ(anim->shown, (std::vector<int>{3}));
}

TEST_F(FrameAnimationTest, YieldPlayWaitsForTheEnd) {
  auto* anim = Make<RecordingFrames>();
  anim->fps = 8;
  engine::TaskHandle task = anim->StartTask(anim->YieldPlay(0));
  int frames = 0;
  while (!task.done() && frames < 20) {
    test.Step();
    ++frames;
  }
  EXPECT_EQ(frames, 5);  // four frames shown, the fifth update stops it
}

TEST_F(FrameAnimationTest, ACallbackThatDestroysItsAnimationEndsTheUpdate) {
  auto* anim = Make<RecordingFrames>();
  anim->fps = 8;
  anim->intervalCallBack = [](FrameAnimation* a) { engine::Object::DestroyImmediate(a->gameObject()); };
  anim->Play(0);
  test.Step(2);  // would read freed memory under the sanitizers if the update went on
  SUCCEED();
}

}  // namespace
