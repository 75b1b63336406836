// The map classes through the real binding: scripts build a map scene, run the set-up steps and ask
// for roads and routes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bind/LuaServer.h"
#include "engine/Log.h"
#include "startup/HostClasses.h"
#include "startup/HostSetup.h"
#include "tests/testkit/TestKit.h"

namespace {

// `lua` is declared last and so destroyed first, while the engine whose objects the scripts hold
// is still there.
class MapLuaTest : public ::testing::Test {
 protected:
  // The host and the map classes are installed before the Lua server is created and initialised,
  // so that scripts can name `GMap` and the others. `child` is defined without `local`, which
  // makes it a global that later chunks in the same state can call.
  MapLuaTest() {
    redoubt::InstallHost();
    test.Step();
    engine::ClassLists::Install(redoubt::MapClasses());
    lua = std::make_unique<bind::LuaServer>();
    lua->Init();
    Ok(R"LUA(
      function child(parent, name)
        local go = GameObject(name)
        go.transform:SetParent(parent.transform, false)
        return go
      end
    )LUA");
  }
  // A failing script is recorded with its Lua error but does not end the test, so later chunks
  // still run and may fail as a consequence.
  void Ok(const std::string& code) { EXPECT_TRUE(lua->RunString(code, "=test")) << lua->lastError(); }

  testkit::TestEngine test;
  engine::LogCapture log;
  std::unique_ptr<bind::LuaServer> lua;
};

TEST_F(MapLuaTest, ScriptsBuildTheGraphAndAskForRoutes) {
  // `pairs` has no fixed order, so the two roads may be read either way round, and no assertion
  // depends on which comes first. The counts are 3 nodes, 2 × 2 road items and 3 × 3 routes.
  // Errors raised by a lookup must arrive as Lua errors that `pcall` can catch, with both ids in
  // the text. The assignments at the end check that replaced lists take effect for the next
  // lookup.
  Ok(R"LUA(
    local root = GameObject("map")
    local map = root:AddComponent(GMap)
    local group = child(child(root, "nodes"), "g")
    for _, id in ipairs({1, 2, 3}) do child(group, tostring(id)) end
    local roads = child(child(root, "roads"), "g")
    local curves = {}
    for name, length in pairs({["1_2"] = 10, ["2_3"] = 10}) do
      local curve = child(roads, name):AddComponent(RoadBezier)
      curve.length = length
      curves[name] = curve
    end
    map:InitNode() map:InitRoad() map:InitLength() map:InitPath() map:Floyd()

    local route = map:GetPath(1, 3)
    assert(route.length == 20, route.length)
    assert(#route.path == 3 and route.path[1] == 1 and route.path[2] == 2 and route.path[3] == 3)
    assert(route:GetSt() == 1 and route:GetEd() == 3 and route:ToString() == "123")
    assert(map:GetPath(1, 3) == route, "the same item every time")
    assert(#map.nodeData == 3 and #map.roadData == 4 and #map.pathData == 9)

    local back = map:GetRoad(2, 1)
    assert(back.snode == 2 and back.enode == 1 and back.length == 10)
    assert(back.dir.x == -1 and back.dir.y == 1 and back.bezier == curves["1_2"])
    local ok, err = pcall(map.GetPath, map, 1, 99)
    assert(not ok and err:find("no route from 1 to 99"), err)
    ok, err = pcall(map.GetRoad, map, 1, 3)
    assert(not ok and err:find("no road from 1 to 3"), err)

    local made = GMapRoadItem(curves["2_3"], false)
    assert(made.snode == 3 and made.enode == 2 and made.length == 10)
    local item = GMapPathItem(7, {5, 6})
    map.pathData = {item}
    assert(map:GetPath(5, 6) == item and #map.pathData == 1)
    map.roadData = {made}
    assert(map:GetRoad(3, 2) == made)
  )LUA");
}

TEST_F(MapLuaTest, ScriptsSendTroopsAndSearchTheNodeGraph) {
  // `map`, `finder` and `arrived` are globals because the chunk after the frames reads them, and
  // locals would end with this one. Node 3 has no road, so asking for it must fail and leave the
  // destination at 2. In the separate `RoadNode` search an unreachable node gives nil, not an
  // error, and a node's route to itself holds just that node.
  Ok(R"LUA(
    local root = GameObject("map")
    map = root:AddComponent(GMap)
    local group = child(child(root, "nodes"), "g")
    local places = {}
    for id, x in pairs({[1] = 0, [2] = 8}) do
      places[id] = child(group, tostring(id)).transform
      places[id].position = Vector3(x, 0, 0)
    end
    child(group, "3")
    local road = child(child(child(root, "roads"), "g"), "1_2"):AddComponent(RoadBezier)
    road.startPos = places[1]
    road.endPos = places[2]
    road:ResetPoint()
    road:CalcLength()
    map:InitNode() map:InitRoad() map:InitLength() map:InitPath() map:Floyd()

    local troop = GameObject("troop")
    finder = troop:AddComponent(PathFinder)
    finder.map = map
    finder.node = 1
    finder.speed = 8
    arrived = 0
    finder.finishCallback = function() arrived = arrived + 1 end
    assert(not pcall(function() return finder.finishCallback end), "write-only")
    finder:FindPath(2)
    assert(finder.destNode == 2)
    local ok, err = pcall(finder.FindPath, finder, 3)
    assert(not ok and err:find("no route from 1 to 3"), err)
    assert(finder.destNode == 2)

    local a, b, c = GameObject("a"):AddComponent(RoadNode), GameObject("b"):AddComponent(RoadNode), GameObject("c"):AddComponent(RoadNode)
    a.connect = {b}
    b.connect = {c}
    a:Init() b:Init()
    local route = a:FindRoad(c)
    assert(#route == 3 and route[1] == a and route[2] == b and route[3] == c)
    assert(#c:FindRoad(c) == 1)
    assert(a:FindRoad(GameObject("d"):AddComponent(RoadNode)) == nil)
  )LUA");
  // The road is 8 long and the speed 8, so the crossing takes about 60 frames, and arrival needs a
  // little more. The remaining frames also show that the callback does not run again.
  test.Step(70);  // a second and a bit at 60 frames a second
  // Travelling right has mirrored the troop, so facing left must bring the x scale back to 1.
  Ok(R"LUA(
    assert(arrived == 1, arrived)
    assert(finder.node == 2)
    local p = finder.transform.position
    assert(math.abs(p.x - 8) < 1e-4 and p.y == 0, p.x)
    finder:SetDir(Vector3(-1, 0, 0))
    assert(finder.transform.localScale.x == 1)
  )LUA");
}

TEST_F(MapLuaTest, ScriptsShapeRoadRibbonsAndFollowThem) {
  // The defaults are checked before any points are set. 0.1 needs a tolerance because a
  // single-precision 0.1 differs from Lua's double. With control points at 0, 10, 20 and 30, a
  // cubic Bezier at 0.5 gives 0.375 × 10 + 0.375 × 20 + 0.125 × 30 = 15.
  Ok(R"LUA(
    local road = GameObject("road"):AddComponent(MapRoadBezier)
    assert(road.widthStart == 20 and road.gapDelta == 1000 and math.abs(road.smoothDelta - 0.1) < 1e-6)
    assert(road.widthCurve:Evaluate(0.5) == 1)
    road.p1 = Vector3(0, 0, 0)
    road.p2 = Vector3(10, 0, 0)
    road.p3 = Vector3(20, 0, 0)
    road.p4 = Vector3(30, 0, 0)
    local mid = road:Step(0.5)
    assert(math.abs(mid.x - 15) < 1e-4 and mid.y == 0)
    local follower = GameObject("troop"):AddComponent(MapRoadBezierAnimation)
    follower.bezier = road
    assert(follower.bezier == road)
  )LUA");
}

}  // namespace
