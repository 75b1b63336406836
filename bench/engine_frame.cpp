// The frame step with 10,000 components doing trivial work in Update, against a plain loop making
// the same 10,000 virtual calls on the same components (so only the frame's own overhead differs).
// FrameStep_SmallObjects shows what the size of a component costs: the same loop over 16-byte objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace {

constexpr int kComponents = 10000;

class Counter : public engine::Component {
  REDOUBT_CLASS(Counter, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  void Update() override { benchmark::DoNotOptimize(++ticks); }
  int ticks = 0;
};

struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void Update() = 0;
};
struct PlainCounter : PlainBase {
  void Update() override { benchmark::DoNotOptimize(++ticks); }
  int ticks = 0;
};

void FrameStep_SmallObjects(benchmark::State& state) {
  std::vector<std::unique_ptr<PlainBase>> owned;
  std::vector<PlainBase*> list;
  for (int i = 0; i < kComponents; ++i) {
    owned.push_back(std::make_unique<PlainCounter>());
    list.push_back(owned.back().get());
  }
  for (auto _ : state)
    for (PlainBase* p : list) p->Update();
  state.SetItemsProcessed(state.iterations() * kComponents);
}

// 100 objects of 100 components, as a scene would hold them.
std::vector<engine::Component*> MakeScene() {
  std::vector<engine::Component*> all;
  for (int o = 0; o < kComponents / 100; ++o) {
    auto* go = engine::GameObject::Create("o");
    for (int c = 0; c < 100; ++c) all.push_back(go->AddComponent<Counter>());
  }
  return all;
}

void FrameStep_Baseline(benchmark::State& state) {
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  std::vector<engine::Component*> list = MakeScene();
  for (auto _ : state)
    for (engine::Component* c : list) c->Update();
  state.SetItemsProcessed(state.iterations() * kComponents);
}

void FrameStep_Engine(benchmark::State& state) {
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  MakeScene();
  engine.Step();
  for (auto _ : state) engine.Step();
  state.SetItemsProcessed(state.iterations() * kComponents);
}

}  // namespace

BENCHMARK(FrameStep_SmallObjects);
BENCHMARK(FrameStep_Baseline);
BENCHMARK(FrameStep_Engine);
BENCHMARK_MAIN();
