// Shared set-up of the animation tests: an engine stepped in exact eighths of a second, the global
// clock settings reset, and recording animations.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "animation/AnimationTool.h"
#include "animation/FrameAnimation.h"
#include "animation/TTweenAnimation.h"
#include "engine/GameObject.h"
#include "startup/HostSetup.h"
#include "tests/testkit/TestKit.h"

namespace animtest {

// Shows frames by recording them.
class RecordingFrames : public redoubt::FrameAnimation {
  REDOUBT_CLASS(RecordingFrames, redoubt::FrameAnimation)
 public:
  template <class D>
  static void Declare(D&) {}
  float frames = 4;
  std::vector<int> shown;
  void LoadFrame() override { length_ = frames; }
  void PlayIntervarl() override { shown.push_back(currentFrame()); }
};

// Applies values by recording them.
class RecordingTween : public redoubt::TTweenAnimation {
  REDOUBT_CLASS(RecordingTween, redoubt::TTweenAnimation)
 public:
  template <class D>
  static void Declare(D&) {}
  std::vector<float> values;
  void TweenPlayIntervarl(float value) override { values.push_back(value); }
};

class AnimationTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.125;
  void SetUp() override {
    redoubt::InstallHost();
    redoubt::AnimationTool::ResetSettings();
  }
  void TearDown() override { redoubt::AnimationTool::ResetSettings(); }

  template <class T>
  T* Make(const char* name = "animated") {
    return engine::GameObject::Create(name)->AddComponent<T>();
  }

  testkit::TestEngine test{kFrame};
};

}  // namespace animtest
