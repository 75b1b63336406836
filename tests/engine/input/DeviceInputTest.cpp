// Device input as readers see it in one frame: touch phases, deltas, tap counts, pressure, mouse
// buttons and the mouse driven by the first finger.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

TEST(DeviceInput, TouchesGoThroughTheirPhasesWithDeltasAndDriveTheMouse) {
  testkit::TestEngine te;
  Input& in = te.engine().input();
  in.FeedTouch(3, TouchPhase::Began, {100, 100});
  in.FeedTouch(3, TouchPhase::Moved, {110, 100});  // the same frame: still "began"
  te.Step();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in.GetTouch(0).position, (Vector2{110, 100}));
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_EQ(in.mousePosition(), (Vector2{110, 100}));
  te.Step();
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vector2{}));
  EXPECT_FALSE(in.GetMouseButtonDown(0));
  EXPECT_TRUE(in.GetMouseButton(0));
  in.FeedTouch(3, TouchPhase::Moved, {120, 90});
  in.FeedTouch(4, TouchPhase::Began, {500, 500});  // a second finger leaves the mouse alone
  te.Step();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(in.GetTouch(0).deltaPosition, (Vector2{10, -10}));
  EXPECT_EQ(in.mousePosition(), (Vector2{120, 90}));
  in.FeedTouch(3, TouchPhase::Ended, {120, 90});
  in.FeedTouch(4, TouchPhase::Canceled, {500, 500});
  te.Step();
  EXPECT_EQ(in.touchCount(), 2);  // listed in the frame they ended in
  EXPECT_EQ(in.GetTouch(1).phase, TouchPhase::Canceled);
  EXPECT_TRUE(in.GetMouseButtonUp(0));
  te.Step();
  EXPECT_EQ(in.touchCount(), 0);
  EXPECT_FALSE(in.GetMouseButton(0));
  EXPECT_EQ(in.GetTouch(0).fingerId, 0);  // outside the range: a default touch
}

TEST(DeviceInput, TapCountsGrowForQuickNearbyTapsOnly) {
  struct Case {
    const char* name;
    int framesBetween;  // at 60 frames a second
    Vector2 second;
    int expected;
  };
  const std::vector<Case> cases = {
      {"quick and near", 10, {105, 100}, 2},
      {"too late", 40, {100, 100}, 1},
      {"too far", 5, {200, 100}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TestEngine te;
    Input& in = te.engine().input();
    in.FeedTouch(0, TouchPhase::Began, {100, 100});
    te.Step();
    in.FeedTouch(0, TouchPhase::Ended, {100, 100});
    te.Step(c.framesBetween);
    in.FeedTouch(0, TouchPhase::Began, c.second);
    te.Step();
    EXPECT_EQ(in.GetTouch(0).tapCount, c.expected);
  }
}

TEST(DeviceInput, PressureIsKeptOnlyWhenTheDeviceReportsItAndMouseButtonsAreSeparate) {
  testkit::TestEngine te;
  Input& in = te.engine().input();
  in.FeedTouch(0, TouchPhase::Began, {1, 1}, 0.4f);
  te.Step();
  EXPECT_EQ(in.GetTouch(0).pressure, 1.0f);
  in.SetTouchPressureSupported(true);
  in.SetMaximumPossiblePressure(2);
  in.FeedTouch(0, TouchPhase::Moved, {2, 2}, 0.4f);
  in.FeedTouch(1, TouchPhase::Began, {9, 9}, 1.5f);
  te.Step();
  EXPECT_EQ(in.GetTouch(0).pressure, 0.4f);
  EXPECT_EQ(in.GetTouch(1).pressure, 1.5f);
  EXPECT_EQ(in.GetTouch(1).maximumPossiblePressure, 2.0f);

  Input& m = in;
  m.FeedMouseButton(1, true);
  m.FeedMouseButton(1, false);  // down and up in one frame: both are seen
  te.Step();
  EXPECT_TRUE(m.GetMouseButtonDown(1));
  EXPECT_TRUE(m.GetMouseButtonUp(1));
  EXPECT_FALSE(m.GetMouseButton(1));
  EXPECT_TRUE(m.GetMouseButton(0));  // still held by the first finger
  EXPECT_FALSE(m.GetMouseButton(7));
}
