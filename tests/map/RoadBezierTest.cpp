// Road curves: points, samples and measured length in single precision, end points from scene markers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/GameObject.h"
#include "map/GMapRoadItem.h"
#include "map/RoadBezier.h"
#include "tests/testkit/TestKit.h"

using engine::Vector3;
using redoubt::RoadBezier;

namespace {

// Compares a cubic road curve with the same formula worked in double precision, then checks a
// curve laid between two scene markers. The control points are set by hand in the first test and
// by ResetPoint in the second. Sampling fills verts and measuring fills length, so each test makes
// those calls before it reads the results.
class RoadBezierTest : public ::testing::Test {
 protected:
  RoadBezier* MakeCurve(const char* name = "1_2") {
    return engine::GameObject::Create(name)->AddComponent<RoadBezier>();
  }
  testkit::TestEngine test;
};

// The curve in double precision, as a reference.
Vector3 Bezier(const RoadBezier& c, double t) {
  double u = 1 - t;
  // The weights are doubles, so each coordinate is rounded to float once, at the end. At t = 0.5
  // they are 0.125, 0.375, 0.375 and 0.125.
  auto axis = [&](float a, float b, float cc, float d) {
    return static_cast<float>(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * cc + t * t * t * d);
  };
  return {axis(c.p1.x, c.p2.x, c.p3.x, c.p4.x), axis(c.p1.y, c.p2.y, c.p3.y, c.p4.y), axis(c.p1.z, c.p2.z, c.p3.z, c.p4.z)};
}

TEST_F(RoadBezierTest, PointsSamplesAndLengthFollowTheCurve) {
  RoadBezier* curve = MakeCurve();
  curve->p1 = {0, 0, 0};
  curve->p2 = {10, 40, 0};
  curve->p3 = {50, -20, 5};
  curve->p4 = {60, 10, 0};
  for (double t : {0.0, 0.25, 0.5, 0.9, 1.0, 1.5}) {  // not clamped
    Vector3 got = curve->GetPointAtTime(static_cast<float>(t)), want = Bezier(*curve, t);
    EXPECT_NEAR(got.x, want.x, 1e-3) << t;
    EXPECT_NEAR(got.y, want.y, 1e-3) << t;
    EXPECT_NEAR(got.z, want.z, 1e-3) << t;
  }

  curve->CalcBezierPoint();
  ASSERT_EQ(curve->verts.size(), 102u);  // the accumulated parameter only reaches 1 through the clamp
  float t = 0;
  // Repeats the additions in float, because a plain 100 * 0.01f can round differently. The sum
  // stays just below 1, so sample 100 is not yet p4 and sample 101 has to close the curve.
  for (int i = 0; i < 100; ++i) t += 0.01f;
  EXPECT_LT(t, 1.0f);
  EXPECT_EQ(curve->verts[100], curve->GetPointAtTime(t));
  EXPECT_EQ(curve->verts[101], curve->p4);
  EXPECT_EQ(curve->verts[0], curve->p1);

  double chords = 0;
  // The reference is 100 straight chords, not the true arc, so another step count in CalcLength
  // could miss the tolerance.
  for (int i = 1; i <= 100; ++i) {
    Vector3 a = Bezier(*curve, (i - 1) / 100.0), b = Bezier(*curve, i / 100.0);
    chords += (b - a).magnitude();
  }
  curve->CalcLength();
  EXPECT_NEAR(curve->length, chords, chords * 1e-5);
}

TEST_F(RoadBezierTest, ResetPointMakesAStraightRoadBetweenTheMarkersInLocalSpace) {
  auto* parent = engine::GameObject::Create("roads")->transform();
  parent->SetLocalPosition({100, 50, 0});
  parent->SetLocalScale({2, 2, 1});
  RoadBezier* curve = MakeCurve("4_9");
  curve->transform()->SetParent(parent, false);
  auto* start = engine::GameObject::Create("4")->transform();
  auto* end = engine::GameObject::Create("9")->transform();
  start->SetPosition({100, 50, 0});
  end->SetPosition({160, 50, 0});
  curve->startPos = start;
  curve->endPos = end;

  curve->ResetPoint();
  EXPECT_EQ(curve->p1, (Vector3{0, 0, 0}));
  // World x 160 less the parent's 100, divided by its scale of 2, gives 30. The inner points lie
  // at thirds of that, which makes x grow evenly with t.
  EXPECT_EQ(curve->p4, (Vector3{30, 0, 0}));
  EXPECT_EQ(curve->p2, (Vector3{10, 0, 0}));
  EXPECT_EQ(curve->p3, (Vector3{20, 0, 0}));
  curve->CalcLength();
  EXPECT_NEAR(curve->length, 30, 1e-4);
  EXPECT_EQ(redoubt::GMapRoadItem(*curve, true).length, 30);
  EXPECT_EQ(curve->transform()->TransformPoint(curve->GetPointAtTime(1)), (Vector3{160, 50, 0}));

  curve->CalcBezierPoint();
  RoadBezier::DebugDrawing drawing = curve->GetDebugDrawing();  // world space, for a scene view
  ASSERT_EQ(drawing.polyline.size(), 102u);
  EXPECT_EQ(drawing.polyline.back(), (Vector3{160, 50, 0}));
  EXPECT_EQ(drawing.start, (Vector3{100, 50, 0}));
  EXPECT_EQ(drawing.end, (Vector3{160, 50, 0}));
  EXPECT_EQ(drawing.color, curve->lineColor);

  curve->endPos = nullptr;
  EXPECT_THROW(curve->UpdatePoint(), std::runtime_error);
}

}  // namespace
