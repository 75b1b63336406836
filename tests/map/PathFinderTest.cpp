// The path follower stepped on the engine clock: arrival, re-planning from the middle of a road,
// facing, pauses, and journeys that cannot start.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "map/PathFinder.h"
#include "tests/map/MapScene.h"
#include "tests/testkit/TestKit.h"
#include "ui/layout/ReferGameObjects.h"

using engine::Vector3;
using redoubt::PathFinder;

namespace {

// Frames of 1/8 s, roads of length 8 and a speed of 8: each frame goes an eighth of a road, exactly.
//
//        4
//       / \          (4 stands at equal distance 8 from 1 and 2)
//   1 — 2 — 3   5 — 6 (an island)
class PathFinderTest : public ::testing::Test {
 protected:
  // Node 4 at (4, √48) is √(16 + 48) = 8 away from both 1 and 2. The scene must be built before
  // the finder uses it, and `node` has to be set by hand because the finder does not work out
  // where it stands.
  PathFinderTest() : test(0.125) {
    scene.Node(1, {0, 0, 0});
    scene.Node(2, {8, 0, 0});
    scene.Node(3, {16, 0, 0});
    scene.Node(4, {4, std::sqrt(48.0f), 0});
    scene.Node(5, {100, 0, 0});
    scene.Node(6, {108, 0, 0});
    for (auto [a, b] : {std::pair{1, 2}, {2, 3}, {1, 4}, {2, 4}, {5, 6}}) scene.StraightRoad(a, b);
    scene.Build();
    troop = engine::GameObject::Create("troop");
    // Different sizes on x and y let the facing test tell a change of sign from a change of size.
    troop->transform()->SetLocalScale({2, 3, 1});
    finder = troop->AddComponent<PathFinder>();
    finder->map = scene.map;
    finder->node = 1;
    finder->speed = 8;
    finder->finishCallback = [this] { ++arrivals; };
    test.Step();
  }
  // The time scale is global, so it is restored here even if a test fails while paused. Otherwise
  // later tests would stand still.
  ~PathFinderTest() override { engine::Time::SetTimeScale(1); }
  Vector3 At() const { return troop->transform()->position(); }

  testkit::TestEngine test;
  engine::LogCapture log;
  maptest::MapScene scene;
  engine::GameObject* troop;
  PathFinder* finder;
  int arrivals = 0;
};

// Positions come from curve arithmetic in single precision, so they are compared with a tolerance.
void ExpectNear(Vector3 got, Vector3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4);
  EXPECT_NEAR(got.y, want.y, 1e-4);
  EXPECT_NEAR(got.z, want.z, 1e-4);
}

TEST_F(PathFinderTest, TravelsTheRouteAtItsSpeedAndArrivesOnce) {
  finder->FindPath(3);
  EXPECT_EQ(finder->path, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(finder->state, PathFinder::WorkState::Move);
  // Each frame covers 8 × 0.125 = 1 unit, so three frames reach x = 3, which is 3/8 = 0.375 of the
  // road.
  test.Step(3);
  ExpectNear(At(), {3, 0, 0});
  EXPECT_FLOAT_EQ(finder->step, 0.375f);
  test.Step(5);  // the end of the first road
  ExpectNear(At(), {8, 0, 0});
  EXPECT_EQ(finder->node, 2);
  // On reaching a node the finder drops the one it left from the front of `path`, so the list
  // always starts with `node`.
  EXPECT_EQ(finder->path, (std::vector<int>{2, 3}));
  EXPECT_EQ(finder->road->snode(), 2);
  test.Step(8);
  ExpectNear(At(), {16, 0, 0});
  EXPECT_EQ(finder->node, 3);
  EXPECT_EQ(arrivals, 0);  // arrival is noticed on the next frame
  test.Step();
  EXPECT_EQ(finder->state, PathFinder::WorkState::None);
  EXPECT_EQ(arrivals, 1);
  test.Step(10);
  EXPECT_EQ(arrivals, 1);
  ExpectNear(At(), {16, 0, 0});
}

TEST_F(PathFinderTest, ARedirectHalfwayTurnsBackWhenThatIsStrictlyShorter) {
  finder->FindPath(2);
  test.Step(4);
  ASSERT_FLOAT_EQ(finder->step, 0.5f);
  // Back to 1 is 4 units, while going on to 2 and returning is 4 + 8 = 12. Turning round swaps the
  // ends of the road, so `node` becomes 2 and the step becomes 1 − 0.5, which is 0.5 again.
  finder->FindPath(1);
  EXPECT_EQ(finder->node, 2);
  EXPECT_FLOAT_EQ(finder->step, 0.5f);
  EXPECT_EQ(finder->road->snode(), 2);
  EXPECT_EQ(finder->road->enode(), 1);
  EXPECT_EQ(finder->path, (std::vector<int>{2, 1}));
  test.Step();
  ExpectNear(At(), {3, 0, 0});  // straight on back, no jump
  test.Step(3);
  EXPECT_EQ(finder->node, 1);
  EXPECT_EQ(arrivals, 0);
  test.Step();
  EXPECT_EQ(arrivals, 1);
  ExpectNear(At(), {0, 0, 0});
}

TEST_F(PathFinderTest, ARedirectHalfwayCarriesOnWhenTiedOrShorterAhead) {
  finder->FindPath(2);
  test.Step(4);
  finder->FindPath(4);  // back 4 + 8 against on 4 + 8: a tie carries on
  EXPECT_EQ(finder->node, 1);
  EXPECT_FLOAT_EQ(finder->step, 0.5f);
  EXPECT_EQ(finder->path, (std::vector<int>{1, 2, 4}));
  // Turning back would cost 4 + 16 = 20 against 4 + 8 = 12 ahead, so the finder keeps its road and
  // only the rest of the route changes.
  finder->FindPath(3);
  EXPECT_EQ(finder->path, (std::vector<int>{1, 2, 3}));
  test.Step(4 + 8);
  EXPECT_EQ(finder->node, 3);
  test.Step();
  EXPECT_EQ(arrivals, 1);
}

TEST_F(PathFinderTest, FacesTheWayItTravelsAndKeepsItsBubbleUnmirrored) {
  auto* bubble = engine::GameObject::Create("bubble");
  bubble->transform()->SetParent(troop->transform(), false);
  auto* parts = troop->AddComponent<redoubt::ReferGameObjects>();
  parts->names = {"bubble"};
  // The bubble is found by its name, so `names` and `monos` must match entry for entry.
  parts->monos = {engine::Weak<engine::Object>(bubble)};
  finder->attach = parts;

  finder->FindPath(2);  // to the right
  test.Step();
  EXPECT_EQ(troop->transform()->localScale(), (Vector3{-2, 3, 1}));
  // The bubble takes the reciprocal of the troop's scale: −2 × −0.5 = 1 and 3 × 1/3 = 1. It thus
  // keeps its size and is not mirrored, whichever way the troop faces.
  ExpectNear(bubble->transform()->localScale(), {-0.5f, 1 / 3.0f, 1});
  finder->FindPath(1);  // back, to the left
  test.Step();
  EXPECT_EQ(troop->transform()->localScale(), (Vector3{2, 3, 1}));
  ExpectNear(bubble->transform()->localScale(), {0.5f, 1 / 3.0f, 1});

  struct Case {
    float x, sign;
  };
  // Only x decides the facing, and the y of 7 is ignored. A negative x gives a positive scale,
  // while 0 counts as facing right and gives a negative one.
  for (Case c : {Case{-1, 1}, Case{0, -1}, Case{5, -1}}) {
    finder->SetDir({c.x, 7, 0});
    EXPECT_EQ(troop->transform()->localScale().x, 2 * c.sign) << c.x;
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "not found"), 0);
}

TEST_F(PathFinderTest, APauseHoldsItWhereAndHowItStands) {
  finder->FindPath(3);
  test.Step(2);
  Vector3 before = At(), scale = troop->transform()->localScale();
  engine::Time::SetTimeScale(0);
  test.Step(20);
  // Exact equality is intended: a paused frame must not move the troop even by a rounding error.
  EXPECT_EQ(At(), before);
  EXPECT_EQ(troop->transform()->localScale(), scale);
  EXPECT_FLOAT_EQ(finder->step, 0.25f);
  engine::Time::SetTimeScale(1);
  test.Step(2);
  ExpectNear(At(), {4, 0, 0});
}

TEST_F(PathFinderTest, ARoadOfLengthZeroIsCrossedInOneFrameEvenWhilePaused) {
  maptest::MapScene flat("flat");
  flat.Node(7, {1, 1, 0});
  flat.Node(8, {1, 1, 0});
  flat.StraightRoad(7, 8);
  flat.Build();
  finder->map = flat.map;
  finder->node = 7;
  engine::Time::SetTimeScale(0);
  // Time passed and road length are both 0 here, so a plain division for the progress would be
  // 0/0. The crossing must still finish in one frame at a proper position.
  finder->FindPath(8);
  test.Step();
  EXPECT_EQ(finder->node, 8);
  ExpectNear(At(), {1, 1, 0});
  test.Step();
  EXPECT_EQ(arrivals, 1);
}

TEST_F(PathFinderTest, AJourneyToWhereItStandsEndsOnTheNextFrame) {
  troop->transform()->SetPosition({0, 0, 0});
  // The route from 1 to itself holds just that node, with no road to load. The callback still
  // waits for the next frame and does not run inside `FindPath`.
  finder->FindPath(1);
  test.Step();
  EXPECT_EQ(finder->state, PathFinder::WorkState::None);
  EXPECT_EQ(arrivals, 1);
  ExpectNear(At(), {0, 0, 0});

  finder->finishCallback = nullptr;  // arriving needs no callback
  finder->FindPath(2);
  // Eight frames cross the road and the ninth notices the arrival.
  test.Step(9);
  EXPECT_EQ(finder->state, PathFinder::WorkState::None);
  ExpectNear(At(), {8, 0, 0});
}

TEST_F(PathFinderTest, AnUnreachableDestinationChangesNothing) {
  finder->FindPath(3);
  test.Step(4);
  auto road = finder->road;
  // The route lookup throws before anything is stored, so destination, road, step and path all
  // stay as they were and the journey to 3 can finish.
  EXPECT_THROW(finder->FindPath(6), std::out_of_range);  // mid-road
  EXPECT_EQ(finder->destNode, 3);
  EXPECT_EQ(finder->road, road);
  EXPECT_FLOAT_EQ(finder->step, 0.5f);
  EXPECT_EQ(finder->path, (std::vector<int>{1, 2, 3}));
  // Four frames finish the current road, eight cross the next, and one notices the arrival.
  test.Step(4 + 8 + 1);
  EXPECT_EQ(arrivals, 1);
  EXPECT_EQ(finder->node, 3);

  EXPECT_THROW(finder->FindPath(5), std::out_of_range);  // standing
  EXPECT_EQ(finder->destNode, 3);
  EXPECT_EQ(finder->state, PathFinder::WorkState::None);
}

TEST_F(PathFinderTest, ResetStopsAndAnInactiveObjectStandsStill) {
  finder->FindPath(3);
  test.Step(2);
  troop->SetActive(false);
  test.Step(5);
  EXPECT_FLOAT_EQ(finder->step, 0.25f);
  troop->SetActive(true);
  test.Step();
  EXPECT_FLOAT_EQ(finder->step, 0.375f);
  // `Reset` drops the journey but not the place: state, path and road are cleared, while `node`,
  // `destNode` and the position stay. The callback does not run.
  finder->Reset();
  EXPECT_EQ(finder->state, PathFinder::WorkState::None);
  EXPECT_TRUE(finder->path.empty());
  EXPECT_EQ(finder->road, nullptr);
  EXPECT_EQ(finder->node, 1);
  EXPECT_EQ(finder->destNode, 3);
  Vector3 held = At();
  test.Step(4);
  EXPECT_EQ(At(), held);
  EXPECT_EQ(arrivals, 0);
}

TEST_F(PathFinderTest, ARoadThatGoesAwayMidJourneyStopsItWithAnError) {
  finder->FindPath(3);
  test.Step(4);
  // The finder holds the road it is on, so the next four frames still complete it. The loss shows
  // only when the road from 2 to 3 is looked up, one frame after node 2 is reached.
  scene.map->SetRoadData({});  // the next road cannot be found at node 2
  test.Step(4);
  EXPECT_EQ(finder->node, 2);
  test.Step();
  EXPECT_EQ(finder->state, PathFinder::WorkState::None);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "troop lost its road"), 1);
  EXPECT_EQ(arrivals, 0);

  // Routes and roads are separate lists, so the route lookup still succeeds and the road lookup
  // throws. The finder must stay at rest, not be left half started.
  EXPECT_THROW(finder->FindPath(3), std::out_of_range);  // the route is there, its first road is not
  EXPECT_EQ(finder->state, PathFinder::WorkState::None);
  // Reading the roads again is enough, because emptying the road list left the routes untouched.
  scene.map->InitRoad();
  finder->FindPath(3);
  test.Step(9);
  EXPECT_EQ(arrivals, 1);
}

}  // namespace
