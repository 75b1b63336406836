// The road graph and the path follower against plain baselines in the same run:
//   Floyd/N      the set-up's all-pairs step (route table, then publishing) against a bare triple loop
//                of min() over an integer matrix of the same graph;
//   GetPath/500  a route lookup against a scan of the published list for the same answer;
//   Movers       a frame of 200 moving path followers against 200 curve points set as positions.
// PathMemory/N reports the route storage as counters (bytes per pair, per stored id, per made item).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "map/GMap.h"
#include "map/PathFinder.h"
#include "map/RoadBezier.h"

namespace {

using redoubt::GMap;

// Returns the new child's transform rather than its object so calls can nest: Child(Child(root,
// "nodes"), "g") builds root/nodes/g and yields g.
engine::Transform* Child(engine::Transform* parent, const std::string& name) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  return go->transform();
}

// A connected random map of n nodes: a chain through every node plus 2n random roads, lengths 1..50.
GMap* MakeMap(int n, unsigned seed = 7) {
  // An engine must already exist here; callers declare their Quiet first for that reason.
  engine::GameObject* root = engine::GameObject::Create("map");
  GMap* map = root->AddComponent<GMap>();
  engine::Transform* nodes = Child(Child(root->transform(), "nodes"), "g");
  engine::Transform* roads = Child(Child(root->transform(), "roads"), "g");
  // Nodes are named by index and roads "a_b" by their two ends, so names carry the graph's shape.
  for (int i = 0; i < n; ++i) Child(nodes, std::to_string(i));
  // The fixed seed gives both Floyd benchmarks the same graph for the same n.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> node(0, n - 1), length(1, 50);
  auto road = [&](int a, int b) {
    auto* curve = Child(roads, std::to_string(a) + "_" + std::to_string(b))->gameObject()->AddComponent<redoubt::RoadBezier>();
    curve->length = static_cast<float>(length(rng));
  };
  // The chain alone makes the map connected. The random roads after it may repeat a pair or join a
  // node to itself; n = 500 gives 499 + 1000 = 1499 roads.
  for (int i = 1; i < n; ++i) road(i - 1, i);
  for (int r = 0; r < 2 * n; ++r) road(node(rng), node(rng));
  // Lengths must be on the curves by now. Floyd is left to the caller, so the route table still
  // holds direct roads only.
  map->InitNode();
  map->InitRoad();
  map->InitLength();
  map->InitPath();
  return map;
}

// Declaration order matters: the capture is built before the engine and destroyed after it, so it
// covers the engine's whole life.
struct Quiet {
  engine::LogCapture capture;  // the set-up steps log a line each
  engine::Engine engine{std::make_unique<engine::ManualClock>()};
};

void Floyd_Baseline(benchmark::State& state) {
  Quiet quiet;
  const int n = static_cast<int>(state.range(0));
  GMap* map = MakeMap(n);
  // Large enough to lose to any real route, yet two of them add up to 2^30, which still fits an
  // int, so the inner loop needs no test for a missing road.
  const int inf = 1 << 29;
  std::vector<int> start(static_cast<size_t>(n) * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      int v = map->routes().Length(i, j);
      // A length of zero or less counts as no road, except on the diagonal, where a node is 0 from
      // itself.
      start[static_cast<size_t>(i) * n + j] = i == j ? 0 : v > 0 ? v : inf;
    }
  std::vector<int> d;
  for (auto _ : state) {
    state.PauseTiming();
    // The loop below relaxes in place, so each pass needs the unsolved matrix back; the copy stays
    // outside the timing.
    d = start;
    state.ResumeTiming();
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) {
        // Safe to read once per row: the diagonal is 0 and lengths are positive, so pass k leaves
        // column k and row k unchanged, even when row and rowK are the same row.
        const int ik = d[static_cast<size_t>(i) * n + k];
        int* row = &d[static_cast<size_t>(i) * n];
        const int* rowK = &d[static_cast<size_t>(k) * n];
        for (int j = 0; j < n; ++j) row[j] = std::min(row[j], ik + rowK[j]);
      }
    benchmark::DoNotOptimize(d.data());
  }
}

void Floyd_GMap(benchmark::State& state) {
  Quiet quiet;
  GMap* map = MakeMap(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Repeats the last two set-up steps untimed, so that no timed Floyd follows directly on
    // another's result.
    map->InitLength();
    map->InitPath();
    state.ResumeTiming();
    map->Floyd();
  }
}

void PathMemory_GMap(benchmark::State& state) {
  Quiet quiet;
  const int n = static_cast<int>(state.range(0));
  GMap* map = MakeMap(n);
  map->Floyd();
  size_t ids = 0, routes = 0;
  for (auto _ : state) {
    // Item storage is measured after this loop, because asking for the full list is what makes the
    // items.
    auto all = map->pathData();  // every item made
    routes = all.size();
    ids = 0;
    for (const auto& item : all) ids += item->path().size();
  }
  const double pairs = static_cast<double>(n) * n;
  const double items = static_cast<double>(map->published().itemBytes());
  state.counters["table_bytes_per_pair"] = static_cast<double>(map->routes().bytes()) / pairs;
  state.counters["ids_per_route"] = static_cast<double>(ids) / static_cast<double>(routes);
  // Takes four bytes per id off the item storage; what remains is the overhead of each route.
  state.counters["made_item_bytes_per_route_beyond_ids"] = (items - 4.0 * static_cast<double>(ids)) / static_cast<double>(routes);
}

// The quiet member comes first so the engine exists before MakeMap runs in the next initializer,
// and outlives the list.
struct Lookups {
  Quiet quiet;
  GMap* map = MakeMap(500);
  std::vector<std::pair<int, int>> pairs;
  std::vector<std::shared_ptr<redoubt::GMapPathItem>> list;
  Lookups() {
    map->Floyd();
    list = map->pathData();
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> node(0, 499);
    // 1024 is a power of two, so the benchmarks wrap with q & 1023: query 1024 is pair 0 again.
    for (int q = 0; q < 1024; ++q) pairs.emplace_back(node(rng), node(rng));
  }
  // Linear in the number of routes, and null when none matches. Each path must hold at least one
  // id, since front and back are read unchecked.
  std::shared_ptr<redoubt::GMapPathItem> Scan(int st, int ed) const {
    for (const auto& item : list)
      if (item->path().front() == st && item->path().back() == ed) return item;
    return nullptr;
  }
};

void GetPath_Baseline(benchmark::State& state) {
  Lookups l;
  size_t q = 0;
  for (auto _ : state) {
    auto [st, ed] = l.pairs[q++ & 1023];
    benchmark::DoNotOptimize(l.Scan(st, ed));
  }
}

void GetPath_GMap(benchmark::State& state) {
  Lookups l;
  // Compares pointers, not contents: GetPath must return the very item the list holds, or null
  // where the scan finds none. It runs before timing starts.
  for (auto [st, ed] : l.pairs)
    if (l.map->GetPath(st, ed) != l.Scan(st, ed)) throw std::logic_error("GetPath and the scan disagree");
  size_t q = 0;
  for (auto _ : state) {
    auto [st, ed] = l.pairs[q++ & 1023];
    benchmark::DoNotOptimize(l.map->GetPath(st, ed));
  }
}

// 200 travellers on a long line of long straight roads; each turns back when it arrives.
constexpr int kMovers = 200;
struct Travellers {
  Quiet quiet;
  std::vector<engine::Transform*> movers;
  std::vector<redoubt::RoadBezier*> curves;
  Travellers() {
    engine::GameObject* root = engine::GameObject::Create("map");
    GMap* map = root->AddComponent<GMap>();
    engine::Transform* nodes = Child(Child(root->transform(), "nodes"), "g");
    engine::Transform* roads = Child(Child(root->transform(), "roads"), "g");
    std::vector<engine::Transform*> at;
    for (int i = 0; i < 20; ++i) {
      at.push_back(Child(nodes, std::to_string(i)));
      // Nodes sit 1000 apart, from x = 0 to x = 19000, joined by 19 roads.
      at.back()->SetLocalPosition({1000.0f * static_cast<float>(i), 0, 0});
    }
    for (int i = 1; i < 20; ++i) {
      auto* curve = Child(roads, std::to_string(i - 1) + "_" + std::to_string(i))->gameObject()->AddComponent<redoubt::RoadBezier>();
      // Both ends are set before the curve's points and length are computed, and every curve is
      // finished before InitLength below.
      curve->startPos = at[static_cast<size_t>(i - 1)];
      curve->endPos = at[static_cast<size_t>(i)];
      curve->ResetPoint();
      curve->CalcLength();
      curves.push_back(curve);
    }
    map->InitNode();
    map->InitRoad();
    map->InitLength();
    map->InitPath();
    map->Floyd();
    for (int m = 0; m < kMovers; ++m) {
      engine::GameObject* go = engine::GameObject::Create("troop");
      auto* finder = go->AddComponent<redoubt::PathFinder>();
      finder->map = map;
      finder->speed = 100;
      // Keeps a traveller busy for the whole run: arriving at 19 sends it to 0, arriving at 0
      // sends it to 19.
      finder->finishCallback = [finder] { finder->FindPath(finder->node == 0 ? 19 : 0); };
      finder->FindPath(19);
      movers.push_back(go->transform());
    }
  }
};

void Movers_Baseline(benchmark::State& state) {
  Travellers t;
  float step = 0;
  for (auto _ : state) {
    // Sweeps the curve in about 1000 frames; step may exceed 1 by less than 0.001 once before
    // returning to 0.
    step = step >= 1 ? 0 : step + 0.001f;
    for (int m = 0; m < kMovers; ++m) {
      // Movers share the 19 curves in turn, so mover 19 is back on curve 0.
      redoubt::RoadBezier* curve = t.curves[static_cast<size_t>(m) % t.curves.size()];
      t.movers[static_cast<size_t>(m)]->SetPosition(curve->transform()->TransformPoint(curve->GetPointAtTime(step)));
    }
  }
}

void Movers_PathFinder(benchmark::State& state) {
  Travellers t;
  // Times the whole engine frame, not just the followers' own work.
  for (auto _ : state) t.quiet.engine.Step();
}

}  // namespace

// The triple loop takes n³ inner steps: 8 million at 200, 125 million at 500.
BENCHMARK(Floyd_Baseline)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(Floyd_GMap)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
// One pass is enough, as the counters are the result here and the time is incidental.
BENCHMARK(PathMemory_GMap)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GetPath_Baseline);
BENCHMARK(GetPath_GMap);
BENCHMARK(Movers_Baseline);
BENCHMARK(Movers_PathFinder);
BENCHMARK_MAIN();
