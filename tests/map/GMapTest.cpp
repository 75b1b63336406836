// The road graph: routes against a plain, list-by-list Floyd–Warshall of the same rules on random
// graphs, the rules' own cases, the set-up steps' logs and errors, and lookups after scripts edit or
// replace the lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "map/GMap.h"
#include "tests/map/MapScene.h"
#include "tests/testkit/TestKit.h"

using redoubt::GMap;
using redoubt::GMapPathItem;
using maptest::MapScene;

namespace {

// One undirected road, named by node ids rather than positions. The length stays unrounded here,
// so the map and the plain reference each do their own rounding and a difference between them
// shows up.
struct RoadSpec {
  int a, b;
  float length;
};

// The route rules written out directly: a matrix of lengths, a matrix of id lists, lists joined on
// every strict improvement, and lookups that scan.
struct PlainFloyd {
  struct Item {
    int length;
    std::vector<int> path;
  };
  std::vector<Item> items;

  // Works on positions in `ids`, not on the ids themselves, so a node named twice gets two rows
  // and two columns, both answering to the same roads.
  PlainFloyd(const std::vector<int>& ids, const std::vector<RoadSpec>& roads) {
    struct Directed {
      int s, e, length;
    };
    std::vector<Directed> directed;
    for (const RoadSpec& r : roads) {
      // `nearbyint` under the default rounding mode takes halves to the even neighbour: 2.5 gives
      // 2, 3.5 gives 4, and 0.4 gives 0.
      int rounded = static_cast<int>(std::nearbyint(r.length));
      // Forwards goes in before backwards, and roads stay in reading order. That order decides
      // which road counts when several join the same two nodes.
      directed.push_back({r.a, r.b, rounded});
      directed.push_back({r.b, r.a, rounded});
    }
    std::map<std::pair<int, int>, const Directed*> firstRoad;  // the first in reading order
    // `emplace` leaves an existing key alone, so a later road between the same ids is ignored even
    // if it is shorter. The stored pointers stay valid because `directed` no longer grows from
    // here on.
    for (const Directed& d : directed) firstRoad.emplace(std::pair(d.s, d.e), &d);
    auto first = [&](int s, int e) -> const Directed* {
      auto it = firstRoad.find({s, e});
      return it == firstRoad.end() ? nullptr : it->second;
    };
    size_t n = ids.size();
    // Length 0 stands both for no route and for a road that rounds to 0. The id list tells them
    // apart: it is empty only where there is no route.
    std::vector<std::vector<int>> length(n, std::vector<int>(n));
    std::vector<std::vector<std::vector<int>>> path(n, std::vector<std::vector<int>>(n));
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) {
        // A road wins over identity. A node with a road to itself gets the list {id, id}, while
        // one without gets {id}. Two rows that share a name also start with {id} between them, at
        // length 0.
        const Directed* d = first(ids[i], ids[j]);
        length[i][j] = d ? d->length : 0;
        if (d) path[i][j] = {ids[i], ids[j]};
        else if (ids[i] == ids[j]) path[i][j] = {ids[i]};
      }
    // The intermediate node must be the outermost loop: when round k starts, every entry already
    // holds the best route through the earlier intermediates. Another nesting could join legs that
    // are not yet final, and ties would settle differently.
    for (size_t k = 0; k < n; ++k)
      for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
          // The diagonal is left as it was set up, and a leg of length 0 is refused whether it is
          // a missing route or a real road of length 0. Such a road can therefore be a whole route
          // but never part of a longer one.
          if (i == j || length[i][k] <= 0 || length[k][j] <= 0) continue;
          int sum = length[i][k] + length[k][j];
          // An entry at 0 gives way to any positive sum: a direct road of 0.4, rounded to 0, loses
          // to a detour of 100 + 100 = 200. Otherwise only a strictly smaller sum replaces, so a
          // tie keeps the route found first.
          if (length[i][j] == 0 || sum < length[i][j]) {
            length[i][j] = sum;
            std::vector<int> joined = path[i][k];
            joined.insert(joined.end(), path[k][j].begin(), path[k][j].end());
            // Both lists contain the node where they meet. {1, 2} and {2, 3} join to {1, 2, 2, 3},
            // and erasing at index 2, the size of the first list, leaves {1, 2, 3}.
            joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(path[i][k].size()));
            path[i][j] = joined;
          }
        }
    // Items are collected row by row in node order, the order the map's published list is compared
    // against. The test is on the id list, so routes of length 0 are kept.
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j)
        if (!path[i][j].empty()) items.push_back({length[i][j], path[i][j]});
    // This must wait until `items` is complete, because the index points into that vector and a
    // growing vector moves its elements. With a doubled name several items share their ends, and
    // `emplace` keeps the first.
    for (const Item& item : items) firstItem.emplace(std::pair(item.path.front(), item.path.back()), &item);
  }

  // The first item in order from st to ed.
  const Item* Find(int st, int ed) const {
    auto it = firstItem.find({st, ed});
    return it == firstItem.end() ? nullptr : it->second;
  }
  std::map<std::pair<int, int>, const Item*> firstItem;
};

// A scan of the map's own published list, as the lookup is defined.
std::shared_ptr<GMapPathItem> ScanPaths(GMap& map, int st, int ed) {
  // The emptiness check has to come first, since `front()` on an empty vector is undefined and
  // scripts can give an item an empty route. The shared pointer itself is returned, so callers can
  // check that a lookup gives the same item and not just an equal one.
  for (const auto& item : map.pathData())
    if (!item->path().empty() && item->path().front() == st && item->path().back() == ed) return item;
  return nullptr;
}

// The order of `ids` is the order in which the nodes are read, and so the row order of both
// matrices. Roads refer to ids, not to positions in this list.
struct RandomGraph {
  std::vector<int> ids;
  std::vector<RoadSpec> roads;
};

// Small lengths make many ties; 0 and 0.4 are roads of length 0; 2.5 and 3.5 test the rounding. Some
// graphs fall apart into islands, a few have a node named twice or a road from a node to itself.
RandomGraph MakeGraph(int n, unsigned seed, bool islands, bool oddNames) {
  // A fixed seed repeats the same graph on a given standard library, so a failing case can be run
  // again.
  std::mt19937 rng(seed);
  RandomGraph g;
  // Ids run 7, 10, 13 and so on, then get shuffled. An id therefore never equals its own reading
  // position before the shuffle, and reading order does not follow id order after it.
  for (int i = 0; i < n; ++i) g.ids.push_back(3 * i + 7);
  std::shuffle(g.ids.begin(), g.ids.end(), rng);
  // With 10 nodes, position 5 takes the name of position 1. This needs at least 4 nodes, because
  // below that the middle is position 1 itself or position 0.
  if (oddNames) g.ids[static_cast<size_t>(n) / 2] = g.ids[1];
  const float lengths[] = {0, 0.4f, 1, 1, 2, 2.5f, 3, 3.5f, 4, 5, 8, 13, 40};
  // `lengthOf` runs from 0 to 12 to match the 13 entries above. A change to that list needs the
  // upper bound changed with it.
  std::uniform_int_distribution<int> pick(0, n - 1), lengthOf(0, 12);
  // With 23 nodes the split is 7, so positions 0 to 6 form one side and 7 to 22 the other. With
  // 150 nodes and odd names the split is 50, but the doubled name sits at positions 1 and 75, so
  // roads to it are shared by both sides.
  int split = islands ? n / 3 : n;
  // There are 2n attempts, and skipped ones are not retried, so 2n is an upper limit on the roads.
  // The same two nodes can be drawn more than once, which exercises the rule that the first road
  // read counts.
  for (int r = 0; r < 2 * n; ++r) {
    int a = pick(rng), b = pick(rng);
    if (islands && (a < split) != (b < split)) continue;
    if (a == b && !oddNames) continue;
    g.roads.push_back({g.ids[static_cast<size_t>(a)], g.ids[static_cast<size_t>(b)], lengths[lengthOf(rng)]});
  }
  return g;
}

// GoogleTest builds a new fixture for each test. By member order the engine exists before log
// capture starts and is destroyed after it ends.
class GMapTest : public ::testing::Test {
 protected:
  testkit::TestEngine test;
  engine::LogCapture log;
};

TEST_F(GMapTest, RoutesEqualAPlainFloydOnRandomGraphs) {
  struct Case {
    int n;
    unsigned seed;
    bool islands, oddNames;
  };
  // The reference makes n³ steps, 27 million for 300 nodes, which limits how large a case stays
  // practical.
  for (const Case& c : {Case{10, 1, false, false}, Case{10, 2, false, true}, Case{23, 3, true, false},
                        Case{64, 4, false, false}, Case{150, 5, true, true}, Case{300, 6, false, false}}) {
    SCOPED_TRACE("nodes " + std::to_string(c.n) + ", seed " + std::to_string(c.seed));
    RandomGraph g = MakeGraph(c.n, c.seed, c.islands, c.oddNames);
    MapScene scene;
    for (size_t i = 0; i < g.ids.size(); ++i) {
      // Groups change at every 17th node and every 29th road, so the larger cases spread over
      // several groups. With 23 nodes the second group starts at position 17, and reading must
      // carry on in order across that boundary.
      if (i % 17 == 0) scene.NodeGroup();
      scene.Node(g.ids[i]);
    }
    for (size_t r = 0; r < g.roads.size(); ++r) {
      if (r % 29 == 0) scene.RoadGroup();
      scene.Road(g.roads[r].a, g.roads[r].b, g.roads[r].length);
    }
    scene.Build();
    PlainFloyd plain(g.ids, g.roads);

    // The published list, item by item, in order.
    auto published = scene.map->pathData();
    // Equal sizes are asserted first because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(published.size(), plain.items.size());
    for (size_t p = 0; p < published.size(); ++p) {
      ASSERT_EQ(published[p]->length, plain.items[p].length) << "item " << p;
      ASSERT_EQ(published[p]->path(), plain.items[p].path) << "item " << p;
    }
    // Every lookup, connected or not, as the scan answers it.
    std::vector<int> asked = g.ids;
    asked.push_back(-5);  // no such node
    for (int st : asked)
      for (int ed : asked) {
        const PlainFloyd::Item* want = plain.Find(st, ed);
        // A missing reference item means the map must throw. The `continue` is needed because the
        // code below dereferences `want`.
        if (!want) {
          EXPECT_THROW(scene.map->GetPath(st, ed), std::out_of_range) << st << " → " << ed;
          continue;
        }
        auto got = scene.map->GetPath(st, ed);
        ASSERT_EQ(got->length, want->length) << st << " → " << ed;
        ASSERT_EQ(got->path(), want->path) << st << " → " << ed;
      }
  }
}

TEST_F(GMapTest, RoutesFollowTheRoadRules) {
  // An empty `path` marks a case where the lookup must throw, and its `length` is then not
  // checked.
  struct Case {
    const char* what;
    std::vector<RoadSpec> roads;
    int st, ed;
    std::vector<int> path;
    int length;
  };
  // Rounding happens per road, before adding: two roads of 2.5 make 2 + 2 = 4, not 5, and two of
  // 3.5 make 4 + 4 = 8, not 7. In the last case the sum 0 + 5 is never formed, so 1 and 3 stay
  // unconnected.
  const std::vector<Case> cases = {
      {"a line, forwards", {{1, 2, 10}, {2, 3, 10}}, 1, 3, {1, 2, 3}, 20},
      {"a line, backwards", {{1, 2, 10}, {2, 3, 10}}, 3, 1, {3, 2, 1}, 20},
      {"a shorter detour wins", {{1, 3, 30}, {1, 2, 10}, {2, 3, 10}}, 1, 3, {1, 2, 3}, 20},
      {"a tie keeps the direct road", {{1, 3, 20}, {1, 2, 10}, {2, 3, 10}}, 1, 3, {1, 3}, 20},
      {"a road of length 0 loses to any detour", {{1, 3, 0.4f}, {1, 2, 100}, {2, 3, 100}}, 1, 3, {1, 2, 3}, 200},
      {"a road of length 0 alone stands", {{1, 2, 0}}, 1, 2, {1, 2}, 0},
      {"a node to itself", {{1, 2, 10}}, 2, 2, {2}, 0},
      {"2.5 rounds to 2", {{1, 2, 2.5f}, {2, 3, 2.5f}}, 1, 3, {1, 2, 3}, 4},
      {"3.5 rounds to 4", {{1, 2, 3.5f}, {2, 3, 3.5f}}, 1, 3, {1, 2, 3}, 8},
      {"a road of length 0 is never a leg", {{1, 2, 0}, {2, 3, 5}}, 1, 3, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapScene scene;
    for (int id : {1, 2, 3}) scene.Node(id);
    for (const RoadSpec& r : c.roads) scene.Road(r.a, r.b, r.length);
    scene.Build();
    if (c.path.empty()) {
      EXPECT_THROW(scene.map->GetPath(c.st, c.ed), std::out_of_range);
      continue;
    }
    auto route = scene.map->GetPath(c.st, c.ed);
    EXPECT_EQ(route->path(), c.path);
    EXPECT_EQ(route->length, c.length);
  }
}

TEST_F(GMapTest, RoadItemsComeInPairsAndTheFirstReadWins) {
  MapScene scene;
  for (int id : {4, 9}) scene.Node(id);
  redoubt::RoadBezier* first = scene.Road("4_9", 5.5f);
  // The name starts from the other end, so this road yields items for 9 → 4 and 4 → 9 again. Its
  // length of 7 would show up below if the later road won.
  scene.Road("9_4_old", 7);  // text after a second "_" is not part of the id
  scene.Build();

  // Both roads keep their two items in the list. Duplicates are settled by the lookup, not by
  // dropping items.
  ASSERT_EQ(scene.map->roadData().size(), 4u);
  auto forward = scene.map->GetRoad(4, 9), backward = scene.map->GetRoad(9, 4);
  EXPECT_EQ(forward->bezier.get(), first);
  EXPECT_EQ(backward->bezier.get(), first);
  // 5.5 lies halfway between 5 and 6 and goes to the even 6.
  EXPECT_EQ(forward->length, 6);
  EXPECT_EQ(forward->dir, (engine::Vector2{1, 0}));
  EXPECT_EQ(backward->dir, (engine::Vector2{-1, 1}));
  EXPECT_EQ(scene.map->GetPath(9, 4)->length, 6);
  // A node has a route to itself but no road item, so this lookup throws where the route lookup
  // would answer.
  EXPECT_THROW(scene.map->GetRoad(4, 4), std::out_of_range);
}

TEST_F(GMapTest, IslandsHaveNoRoutesBetweenThem) {
  MapScene scene;
  for (int id : {1, 2, 3, 4}) scene.Node(id);
  scene.Road(1, 2, 3);
  scene.Road(3, 4, 3);
  scene.Build();
  // Ids 1 and 2 form one island, 3 and 4 the other. The two comparisons differ exactly when a
  // route has its ends on different islands.
  for (const auto& item : scene.map->pathData()) EXPECT_EQ(item->GetSt() <= 2, item->GetEd() <= 2) << item->ToString();
  EXPECT_EQ(scene.map->pathData().size(), 8u);  // four nodes to themselves, two roads both ways
  EXPECT_THROW(scene.map->GetPath(1, 4), std::out_of_range);
  EXPECT_THROW(scene.map->GetRoad(2, 3), std::out_of_range);
}

TEST_F(GMapTest, EachStepLogsItsCountAndRoadsOfLengthZeroAreNamed) {
  MapScene scene;
  for (int id : {1, 2, 3}) scene.Node(id);
  scene.Road(1, 2, 10);
  scene.Road(2, 3, 0.2f);
  scene.Build();
  // The 4 is two roads in both directions. The 7 is three nodes to themselves plus those four
  // items: 1 and 3 stay unconnected because the road 2_3 rounds to 0 and cannot be a leg.
  for (const char* line : {"初始化节点3", "初始化道路4", "初始化长度3", "初始化路径3", "寻路完成7"})
    EXPECT_EQ(log.Count(engine::LogLevel::Info, line), 1) << line;
  // The warning comes once for the road, not once for each of its two directions.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "2_3"), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "1_2"), 0);
}

// The steps start their matrices afresh: a rebuild after a road changed, without reading the nodes
// again, routes on the new lengths and publishes each route once.
TEST_F(GMapTest, RebuildingWithoutReadingTheNodesUsesTheNewLengths) {
  MapScene scene;
  for (int id : {1, 2, 3}) scene.Node(id);
  redoubt::RoadBezier* direct = scene.Road(1, 3, 30);
  scene.Road(1, 2, 10);
  scene.Road(2, 3, 10);
  scene.Build();
  ASSERT_EQ(scene.map->GetPath(1, 3)->path(), (std::vector<int>{1, 2, 3}));
  auto before = scene.map->GetPath(1, 3);

  // The road items hold their own rounded length, so changing the curve has no effect until
  // `InitRoad` reads it again. The later steps follow in order because each builds on the one
  // before. The direct road now costs 5 against 20 by way of node 2.
  direct->length = 5;
  scene.map->InitRoad();
  scene.map->InitLength();
  scene.map->InitPath();
  scene.map->Floyd();
  EXPECT_EQ(scene.map->GetPath(1, 3)->path(), (std::vector<int>{1, 3}));
  EXPECT_EQ(scene.map->GetPath(1, 3)->length, 5);
  EXPECT_EQ(scene.map->pathData().size(), 9u);
  EXPECT_EQ(before->path(), (std::vector<int>{1, 2, 3}));  // an item handed out earlier keeps its route

  scene.map->Floyd();  // again on the relaxed matrices: nothing changes, nothing doubles
  EXPECT_EQ(scene.map->pathData().size(), 9u);
  EXPECT_EQ(scene.map->GetPath(1, 3)->length, 5);
}

TEST_F(GMapTest, BadSceneDataFailsTheStep) {
  struct Case {
    const char* what;
    const char* node;
    const char* road;
    bool curve;
  };
  for (const Case& c : {Case{"a node not named by a number", "x1", "1_2", true},
                        Case{"a road without a second id", "2", "1", true},
                        Case{"a road with an empty second id", "2", "1_", true},
                        Case{"a road with a bad first id", "2", "a_2", true},
                        Case{"a road without a curve", "2", "1_2", false}}) {
    SCOPED_TRACE(c.what);
    MapScene scene;
    scene.Node(1);
    scene.Node(c.node);
    if (c.curve) scene.Road(c.road, 1);
    else {
      // Built by hand because `MapScene::Road` would add the curve that this case must lack. The
      // group has to be created first, or there would be no child 0 to attach to.
      scene.RoadGroup();
      engine::GameObject::Create(c.road)->transform()->SetParent(scene.roads->GetChild(0), false);
    }
    // Both steps share one block, so a case passes whichever of them throws. Node names are read
    // in the first step and road names in the second.
    EXPECT_ANY_THROW({
      scene.map->InitNode();
      scene.map->InitRoad();
    });
  }
  // This map object has no children at all, so there is no `nodes` to read.
  auto* bare = engine::GameObject::Create("bare")->AddComponent<GMap>();
  EXPECT_THROW(bare->InitNode(), std::runtime_error);
}

TEST_F(GMapTest, LookupsAfterScriptsEditOrReplaceTheListsAnswerAsAScan) {
  MapScene scene;
  for (int id : {1, 2, 3}) scene.Node(id);
  scene.Road(1, 2, 1);
  scene.Road(2, 3, 1);
  scene.Build();
  // Compares pointers over all nine pairs, so the lookup must return the very item a scan finds
  // first, including after edits it was not told about through the map.
  auto every = [&] {
    for (int st : {1, 2, 3})
      for (int ed : {1, 2, 3}) {
        auto scanned = ScanPaths(*scene.map, st, ed);
        if (!scanned) EXPECT_THROW(scene.map->GetPath(st, ed), std::out_of_range) << st << " → " << ed;
        else EXPECT_EQ(scene.map->GetPath(st, ed), scanned) << st << " → " << ed;
      }
  };
  // In row order 1 → 2 is at index 1 and 2 → 3 at index 5. Once edited, the earlier item answers
  // for 2 → 3 and nothing answers for 1 → 2.
  scene.map->GetPath(1, 2)->SetPath({2, 3});  // filed before the route 2 → 3 itself, row-major
  every();
  EXPECT_THROW(scene.map->GetPath(1, 2), std::out_of_range);
  scene.map->GetPath(3, 3)->SetPath({});
  every();

  auto a = std::make_shared<GMapPathItem>(5, std::vector<int>{7, 8});
  auto b = std::make_shared<GMapPathItem>(6, std::vector<int>{7, 8});
  scene.map->SetPathData({a, b});
  EXPECT_EQ(scene.map->GetPath(7, 8), a);
  // The edit goes through the item, not the map, and comes after a lookup has already answered.
  // The next lookup must still pass over `a` and find `b`.
  a->SetPath({7, 9});
  EXPECT_EQ(scene.map->GetPath(7, 8), b);
  EXPECT_EQ(scene.map->GetPath(7, 9), a);

  auto road = scene.map->GetRoad(1, 2);
  // This turns the first item in the road list into 3 → 2. The genuine 3 → 2 item is still there
  // but stands last, so the edited one wins.
  road->SetSnode(3);
  EXPECT_EQ(scene.map->GetRoad(3, 2), road);
  EXPECT_THROW(scene.map->GetRoad(1, 2), std::out_of_range);
  scene.map->SetRoadData({});
  EXPECT_THROW(scene.map->GetRoad(2, 3), std::out_of_range);
}

TEST_F(GMapTest, RouteTableHoldsEightBytesPerPair) {
  MapScene scene;
  const int n = 200;
  for (int id = 0; id < n; ++id) scene.Node(id);
  for (int id = 1; id < n; ++id) scene.Road(id - 1, id, 1);  // a line: routes average 67 ids
  scene.Build();
  EXPECT_EQ(scene.map->GetPath(0, n - 1)->path().size(), static_cast<size_t>(n));
  // For 200 nodes the limit is 200 × 200 × 8 + 4096 = 324,096 bytes. Keeping a list of about 67
  // four-byte ids for each pair would take over 10 million, so the table cannot hold whole routes.
  EXPECT_LE(scene.map->routes().bytes(), static_cast<size_t>(n) * n * 8 + 4096);
}

}  // namespace
