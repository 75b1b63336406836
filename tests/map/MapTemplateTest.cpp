// A map authored as an object template, as maps ship: nodes placed, roads with their stored curves
// and lengths, a troop bound to the map. The graph is read from the instance and the troop marches.
#include <gtest/gtest.h>

#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ObjectTemplate.h"
#include "engine/Transform.h"
#include "map/GMap.h"
#include "map/PathFinder.h"
#include "startup/HostClasses.h"
#include "tests/testkit/TestKit.h"

namespace {

// Each `ref` names an `id` within this same text, and the troop refers to the root that contains
// it. The road 20_30 has no end transforms, only stored points, so reading the graph must not
// depend on them. The lengths 40.4 and 29.5 differ from the straight distances 40 and 30, which
// shows that the stored values are used.
const char* kWorld = R"({
  "format": "redoubt-scene", "version": 1,
  "roots": [
    {"name": "world", "id": "world", "components": [{"class": "GMap"}], "children": [
      {"name": "nodes", "children": [{"name": "east", "children": [
        {"name": "10", "id": "n10", "transform": {"localPosition": [0, 0, 0]}},
        {"name": "20", "id": "n20", "transform": {"localPosition": [40, 0, 0]}},
        {"name": "30", "id": "n30", "transform": {"localPosition": [40, 30, 0]}}]}]},
      {"name": "roads", "children": [{"name": "east", "children": [
        {"name": "10_20", "components": [{"class": "RoadBezier", "values": {
          "startPos": {"ref": "n10"}, "endPos": {"ref": "n20"},
          "p1": [0, 0, 0], "p2": [10, 0, 0], "p3": [30, 0, 0], "p4": [40, 0, 0], "length": 40.4}}]},
        {"name": "20_30", "components": [{"class": "RoadBezier", "values": {
          "p1": [40, 0, 0], "p2": [40, 10, 0], "p3": [40, 20, 0], "p4": [40, 30, 0], "length": 29.5,
          "verts": [[40, 0, 0], [40, 30, 0]], "lineColor": "#ff0000"}}]}]}]},
      {"name": "troop", "components": [{"class": "PathFinder", "values": {"map": {"ref": "world"}, "node": 10, "speed": 35}}]}]}
  ]
})";

TEST(MapTemplateTest, AnAuthoredMapIsReadAndTravelled) {
  testkit::TestEngine test(0.125);
  engine::LogCapture log;
  engine::ClassLists::Install(redoubt::MapClasses());
  std::string error;
  // The callback returns null for whatever it is asked, so the template has to work from what its
  // own text defines.
  auto world = engine::ObjectTemplate::Parse(kWorld, "world", [](std::string_view, const engine::ClassInfo&) {
    return std::shared_ptr<engine::Object>();
  }, &error);
  ASSERT_TRUE(world) << error;
  auto roots = world->InstantiateAll();
  // Exactly one root is required before `roots[0]` is used. The message checks for an empty log
  // first, because `back()` on an empty list is undefined.
  ASSERT_EQ(roots.size(), 1u) << (log.Entries().empty() ? "" : log.Entries().back().text);
  auto* map = roots[0]->GetComponent<redoubt::GMap>();
  auto* troop = roots[0]->transform()->Find("troop")->gameObject()->GetComponent<redoubt::PathFinder>();
  ASSERT_TRUE(map && troop);
  EXPECT_EQ(troop->map.get(), map);

  // Instantiating only creates the objects. The graph exists once these steps have run in this
  // order, and the march below needs it.
  map->InitNode();
  map->InitRoad();
  map->InitLength();
  map->InitPath();
  map->Floyd();
  // Nodes keep the order in which they stand in the template.
  EXPECT_EQ(map->nodeData, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(map->GetRoad(20, 10)->length, 40);  // the stored lengths, rounded half to even
  // 29.5 is halfway and goes to the even 30, so the whole route is 40 + 30 = 70.
  EXPECT_EQ(map->GetRoad(30, 20)->length, 30);
  EXPECT_EQ(map->GetPath(10, 30)->ToString(), "102030");
  EXPECT_EQ(map->GetPath(10, 30)->length, 70);
  EXPECT_EQ(map->GetRoad(20, 30)->bezier->verts.size(), 2u);

  troop->FindPath(30);
  // A route of 70 at speed 35 takes about 2 seconds, some 16 frames of 1/8 s. The limit makes a
  // march that never ends fail instead of hanging.
  ASSERT_TRUE(test.StepUntil([&] { return troop->state == redoubt::PathFinder::WorkState::None; }, 40));
  engine::Vector3 at = troop->transform()->position();
  EXPECT_NEAR(at.x, 40, 1e-4);
  EXPECT_NEAR(at.y, 30, 1e-4);
}

}  // namespace
