// Bézier segments and chains, named curves, the guide player and the camera shake.
#include <cmath>

#include "animation/Bezier.h"
#include "animation/CameraShake.h"
#include "animation/CurveManager.h"
#include "animation/GuideImagePlayer.h"
#include "animation/ScaleAnimation.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "engine/Transform.h"
#include "startup/HostClasses.h"
#include "tests/animation/AnimationFixture.h"

using namespace animtest;
using namespace redoubt;
using engine::Vector3;

namespace {

// Compares axis by axis within an absolute tolerance, so a failure names the component that is off
// and the remaining axes are still checked.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Bezier, PointsDirectionsAndLengths) {
  // A 3-4-5 triangle: the direction is (3/5, 4/5, 0) at any time and the length is exactly 5.
  // powType matches the number of control points, 2 here and 3 for the arc below.
  Bezier line({0, 0, 0}, {3, 4, 0});
  EXPECT_EQ(line.powType, 2);
  ExpectNear(line.GetPointAtTime(0.5f), {1.5f, 2, 0});
  ExpectNear(line.GetDir(0.9f), {0.6f, 0.8f, 0});
  EXPECT_FLOAT_EQ(line.CalLenth(), 5);

  Bezier arc({0, 0, 0}, {1, 1, 0}, {2, 0, 0});
  EXPECT_EQ(arc.powType, 3);
  // The middle of a quadratic is a quarter of each end plus half of the control point: x = 0.5·1 +
  // 0.25·2 = 1, y = 0.5·1 = 0.5.
  ExpectNear(arc.GetPointAtTime(0.5f), {1, 0.5f, 0});
  ExpectNear(arc.GetDir(0), {std::sqrt(0.5f), std::sqrt(0.5f), 0}, 1e-3f);
  // The tangent of the parabola at its end would be (1, -1, 0) normalised. Expecting zero instead
  // fixes the rule that a direction needs some path left ahead of it, so callers must cope with a
  // zero vector.
  ExpectNear(arc.GetDir(1), {0, 0, 0});  // no movement past the end
  // The arc length of this parabola, √2 + ln(1 + √2) = 2.2955871..., by 100 chords.
  EXPECT_NEAR(arc.CalLenth(), 2.2955871f, 1e-4f);
  EXPECT_LT(arc.length, 2.2955871f);  // chords are never longer than the arc
}

// Time is a share of the whole chain's length, not of the segment count. The kept segments measure
// 10 and 30, so 0.5 means 20 units: 10 are used up by the first segment and the other 10 are a
// third of the second. The segment whose ends coincide has no length and must not enter the list.
TEST(BezierGroup, PicksTheFirstSegmentWhoseRunningEndLiesBeyond) {
  BezierGroup group;
  group.AddBezier(std::make_shared<Bezier>(Vector3{0, 0, 0}, Vector3{10, 0, 0}));
  group.AddBezier(std::make_shared<Bezier>(Vector3{10, 0, 0}, Vector3{10, 0, 0}));  // dropped
  group.AddBezier(std::make_shared<Bezier>(Vector3{10, 0, 0}, Vector3{10, 30, 0}));
  ASSERT_EQ(group.beziers.size(), 2u);
  EXPECT_FLOAT_EQ(group.CalLenth(), 40);
  EXPECT_FLOAT_EQ(group.CalLenth(), 40);  // measuring again gives the same total
  ExpectNear(group.GetPointAtTime(0.25f), {10, 0, 0});  // d = 10 is not < 10: the end of the first
  ExpectNear(group.GetPointAtTime(0.5f), {10, 10, 0});  // a third along the second
  ExpectNear(group.GetPointAtTime(0.1f), {4, 0, 0});
  // At time 1 the distance is 40, which lies before no segment's running end, so the answer falls
  // back to the last point. Times above 1 are held there too.
  ExpectNear(group.GetPointAtTime(1), {10, 30, 0});
  ExpectNear(group.GetPointAtTime(2), {10, 30, 0});
  ExpectNear(group.GetDir(0.75f), {0, 1, 0});
  ExpectNear(group.GetDir(1), {0, 0, 0});
  // An empty chain answers with the origin instead of reaching into an empty list.
  ExpectNear(BezierGroup().GetPointAtTime(0.5f), {0, 0, 0});
}

using CurveManagerTest = AnimationTest;

TEST_F(CurveManagerTest, NamedCurvesAndTheDefault) {
  auto simple = CurveManager::GetCurveByName("press");
  ASSERT_TRUE(simple);
  // 3 · 0.0625 − 2 · 0.015625 = 0.15625, which a linear curve (0.25) would not give.
  EXPECT_NEAR(simple->Evaluate(0.25f), 0.15625f, 1e-6f);  // 3t² − 2t³ before any manager exists

  auto* go = engine::GameObject::Create("curves");
  // The manager takes over its list when it wakes, so the object stays inactive until the curves
  // are filled in.
  go->SetActive(false);
  auto* manager = go->AddComponent<CurveManager>();
  auto press = std::make_shared<engine::AnimationCurve>(engine::AnimationCurve::DefaultTween());
  auto other = std::make_shared<engine::AnimationCurve>(engine::AnimationCurve::Flat());
  manager->curves = {{"press", press}, {"release", other}, {"press", other}};
  // The capture has to exist before the activation below, because the duplicate is reported while
  // the manager wakes.
  engine::LogCapture log;
  go->SetActive(true);
  EXPECT_EQ(CurveManager::instance(), manager);
  // These compare pointers, not values: a lookup hands out the very curve that was authored, and
  // the first entry of a name wins.
  EXPECT_EQ(CurveManager::GetCurveByName("press"), press);  // the duplicate was skipped
  EXPECT_EQ(CurveManager::GetCurveByName("release"), other);
  EXPECT_EQ(CurveManager::GetCurveByName(""), CurveManager::simple());
  EXPECT_EQ(CurveManager::GetCurveByName("missing"), CurveManager::simple());
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "duplicate curve name press"), 1);
  EXPECT_TRUE(manager->curves.empty());
  engine::Object::DestroyImmediate(go);
  // Once its manager is gone, a name that used to resolve falls back to the simple curve.
  EXPECT_EQ(CurveManager::GetCurveByName("press"), CurveManager::simple());
}

TEST_F(CurveManagerTest, NamedCurvesAndTweenCurvesAreAuthoredAndRoundTrip) {
  InstallClassLists();
  std::string error;
  auto tpl = engine::ObjectTemplate::Parse(R"({"format": "redoubt-template", "version": 1, "root": {"name": "fx",
    "components": [
      {"class": "CurveManager", "values": {"curves": [
        {"name": "press", "curve": {"keys": [{"time": 1, "value": 1, "inTangent": 0.3},
                                             {"time": 0, "value": 0, "outTangent": 1.7}]}},
        {"name": "hold", "curve": {"keys": [{"time": 0, "value": 2}]}}]}},
      {"class": "ScaleAnimation", "values": {"duration": 0.5, "animationCurve": {"keys": [
        {"time": 0, "value": 0}, {"time": 0.5, "value": 1}, {"time": 1, "value": 0}]}}}]}})",
                                           "fx", [](std::string_view, const engine::ClassInfo&) { return nullptr; }, &error);
  ASSERT_NE(tpl, nullptr) << error;
  tpl->SetActive(false);  // a manager moves its curves into its map when it wakes
  // The first round checks an instance of the parsed template, the second an instance of what was
  // captured from the first. A field lost by Capture therefore shows up in round 1.
  for (int round = 0; round < 2; ++round) {
    engine::GameObject* fx = tpl->Instantiate();
    ASSERT_NE(fx, nullptr);
    const auto& curves = fx->GetComponent<CurveManager>()->curves;
    ASSERT_EQ(curves.size(), 2u) << round;
    EXPECT_EQ(curves[0].name, "press");
    ASSERT_EQ(curves[0].curve->length(), 2);  // keys in time order
    // The cubic through (0, 0) and (1, 1) with slopes 1.7 and 0.3 loses its t³ term, since 1.7 +
    // 0.3 − 2 = 0, and leaves 1.7t − 0.7t². If the keys stayed in file order or the tangents were
    // swapped, the values would differ.
    for (float t : {0.25f, 0.5f, 0.75f}) EXPECT_NEAR(curves[0].curve->Evaluate(t), 1.7f * t - 0.7f * t * t, 1e-5f);
    EXPECT_FLOAT_EQ(curves[1].curve->Evaluate(0.5f), 2);
    const auto& tweenCurve = fx->GetComponent<ScaleAnimation>()->animationCurve();
    // Read at the times of its keys, where the value does not depend on the tangents the template
    // leaves out.
    EXPECT_FLOAT_EQ(tweenCurve->Evaluate(0.5f), 1);
    EXPECT_FLOAT_EQ(tweenCurve->Evaluate(1), 0);
    tpl = engine::ObjectTemplate::Capture(*fx, &error);  // the copy, captured again, gives the same
    ASSERT_NE(tpl, nullptr) << error;
    // The next instance must stay asleep as well, or its list would already be empty when the
    // checks above read it.
    tpl->SetActive(false);
  }

  engine::GameObject* live = tpl->Instantiate();
  live->SetActive(true);
  EXPECT_NEAR(CurveManager::GetCurveByName("press")->Evaluate(0.5f), 0.675f, 1e-5f);

  // The time is a string where a number belongs. Parsing must fail as a whole, and the error must
  // give the path down to the key, so an author can find it in a long list.
  auto broken = engine::ObjectTemplate::Parse(R"({"format": "redoubt-template", "version": 1, "root": {"name": "fx",
    "components": [{"class": "CurveManager", "values": {"curves": [{"name": "x", "curve": {"keys": [{"time": "soon"}]}}]}}]}})",
                                              "broken", [](std::string_view, const engine::ClassInfo&) { return nullptr; }, &error);
  EXPECT_EQ(broken, nullptr);
  EXPECT_NE(error.find("curves[0].curve.keys[0].time"), std::string::npos) << error;
}

using GuideImagePlayerTest = AnimationTest;

TEST_F(GuideImagePlayerTest, RevealsEachObjectAfterItsDelayAndFinishesOnTheLast) {
  auto* go = engine::GameObject::Create("guide");
  go->SetActive(false);
  auto* player = go->AddComponent<GuideImagePlayer>();
  std::vector<engine::GameObject*> images;
  for (const char* name : {"one", "two", "three"}) {
    images.push_back(engine::GameObject::Create(name));
    player->playList.emplace_back(images.back());
  }
  // Each delay is the wait between one image and the next: the second appears after 1 s and the
  // third after 1 + 2 = 3 s. With frames of 0.125 s, the steps below stop just short of and just
  // past those moments.
  player->delays = {1, 2};
  int finished = 0;
  player->PlayFinish = [&] {
    // The last image must already be visible when the callback runs.
    EXPECT_TRUE(images[2]->activeSelf());
    ++finished;
  };
  player->AutoPlay = true;
  go->SetActive(true);
  auto shown = [&] {
    int n = 0;
    for (auto* i : images) n += i->activeSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(shown(), 1);
  test.Step(7);  // 0.875 s
  EXPECT_EQ(shown(), 1);
  test.Step(2);  // past 1 s
  EXPECT_EQ(shown(), 2);
  test.Step(14);  // 2.875 s
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(finished, 0);
  test.Step(2);
  EXPECT_EQ(shown(), 3);
  EXPECT_EQ(finished, 1);
  EXPECT_FLOAT_EQ(player->delayTime, 2);  // the last image's wait reuses it
  // Another 5 s, longer than the whole guide: it neither starts over nor reports its end twice.
  test.Step(40);
  EXPECT_EQ(finished, 1);
}

TEST(CameraShake, JittersAboutFortyFiveTimesASecondThenRestoresTheViewport) {
  // A test with its own engine, because the fixture's frame of 0.125 s is longer than the time
  // between two jumps. At 240 frames a second a jump comes about every 5.3 frames, so each can be
  // seen on its own.
  testkit::TestEngine fine(1.0 / 240);
  auto* go = engine::GameObject::Create("camera");
  auto* camera = go->AddComponent<engine::Camera>();
  camera->SetRect({0.25f, 0, 0.5f, 1});
  auto* shake = go->AddComponent<CameraShake>();
  engine::Rect last = camera->rect();
  int jumps = 0;
  // The limit of 240 frames is one second, twice the length of the shake, so a shake that fails to
  // switch itself off ends the loop and fails the check after it.
  for (int i = 0; i < 240 && shake->enabled(); ++i) {
    fine.Step();
    engine::Rect r = camera->rect();
    // In the frame that ends the shake the viewport goes back to its resting place, which must not
    // be counted as a jump.
    if (!shake->enabled()) break;
    if (!(r == last)) {
      ++jumps;
      EXPECT_GE(r.x, 0.25f - 0.005f - 1e-6f);
      EXPECT_LE(r.x, 0.25f + 0.01f + 1e-6f);
      EXPECT_GE(r.y, -0.005f - 1e-6f);
      EXPECT_LE(r.y, 0.01f + 1e-6f);
      EXPECT_FLOAT_EQ(r.width, 0.5f);
    }
    last = r;
  }
  EXPECT_FALSE(shake->enabled());
  EXPECT_NEAR(jumps, 21, 2);  // 45 a second for half a second
  EXPECT_EQ(camera->rect(), (engine::Rect{0.25f, 0, 0.5f, 1}));  // its own viewport, not the full screen
}

}  // namespace
