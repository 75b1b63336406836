// The animation clocks' per-frame cost:
//   Tweens: a frame with 1,000 playing scale tweens against 1,000 components with an empty Update
//           (allocations per frame counted as well; there should be none). A third row shows the
//           part of the scale write alone: 1,000 components whose Update only sets their scale.
//   Curve:  the default easing curve and an 8-key curve against the same cubic written out by hand.
//   Waits:  the step of one component with 1,000 wait timers against decrementing 1,000 floats.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "animation/AnimationTool.h"
#include "animation/ScaleAnimation.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/anim/AnimationCurve.h"
#include "bench/CountingAllocator.h"

using bench::allocations;

namespace {

constexpr int kCount = 1000;

// Its empty Update leaves only the engine's own cost of stepping a component.
class Idle : public engine::Component {
  REDOUBT_CLASS(Idle, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  void Update() override {}
};

class ScaleWriter : public engine::Component {
  REDOUBT_CLASS(ScaleWriter, engine::Component)
 public:
  template <class D>
  static void Declare(D&) {}
  void Update() override {
    // Climbs in steps of 0.01 from 0.5 until it passes 1, then drops back, so each frame writes a
    // scale different from the last.
    value_ = value_ > 1 ? 0.5f : value_ + 0.01f;
    transform()->SetLocalScale({value_, value_, value_});
  }

 private:
  float value_ = 0.5f;
};

void Tweens_Baseline(benchmark::State& state) {
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  for (int i = 0; i < kCount; ++i) engine::GameObject::Create("idle")->AddComponent<Idle>();
  // One step before timing keeps first-frame work out of the measured loop.
  engine.Step();
  for (auto _ : state) engine.Step();
  // One component in one frame counts as one item, so the rows compare directly as cost per
  // component.
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Subtracting the baseline from this row leaves roughly the cost of the scale write, which helps
// split the tween row into writing and tween work.
void Tweens_ScaleWriteOnly(benchmark::State& state) {
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  for (int i = 0; i < kCount; ++i) engine::GameObject::Create("writer")->AddComponent<ScaleWriter>();
  engine.Step();
  for (auto _ : state) engine.Step();
  state.SetItemsProcessed(state.iterations() * kCount);
}

void Tweens_Scale(benchmark::State& state) {
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  for (int i = 0; i < kCount; ++i) {
    auto* tween = engine::GameObject::Create("tween")->AddComponent<redoubt::ScaleAnimation>();
    // Looping back and forth keeps all the tweens playing however many iterations the library
    // chooses.
    tween->isLoop = true;
    tween->tweenType = redoubt::TweenPlayType::PingPong;
    // Durations run from 0.5 to 1.1 in seven steps, so the tweens do not all turn round on the
    // same frame.
    tween->duration = 0.5f + static_cast<float>(i % 7) * 0.1f;
    tween->Play(0);
  }
  engine.Step();
  // Taken after the setup and the first step, so objects, components and first-frame work do not
  // count. Dividing the difference by the iterations gives the average per frame.
  long before = allocations.load();
  for (auto _ : state) engine.Step();
  state.counters["allocs/frame"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kCount);
}

std::vector<float> Times() {
  std::vector<float> t(1024);
  // Dividing by 1023 rather than 1024 makes the last sample exactly 1, so both ends of the curve
  // are covered.
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(i) / 1023.0f;
  return t;
}

// The default curve's segment written out: Hermite of (0, 0, out 1.7) and (1, 1, in 0.3).
float HandCubic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  float t2 = t * t, t3 = t2 * t;
  // The three brackets weight the start slope, the end value and the end slope; the start value is
  // 0 and drops out. At t = 0.5 they are 0.125, 0.5 and -0.125, giving 0.2125 + 0.5 - 0.0375 =
  // 0.675.
  return (t3 - 2 * t2 + t) * 1.7f + (-2 * t3 + 3 * t2) + (t3 - t2) * 0.3f;
}

void Curve_Baseline(benchmark::State& state) {
  std::vector<float> times = Times();
  for (auto _ : state)
    for (float t : times) benchmark::DoNotOptimize(HandCubic(t));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(times.size()));
}

void Curve_Keys2(benchmark::State& state) {
  std::vector<float> times = Times();
  engine::AnimationCurve curve = engine::AnimationCurve::DefaultTween();
  for (auto _ : state)
    for (float t : times) benchmark::DoNotOptimize(curve.Evaluate(t));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(times.size()));
}

void Curve_Keys8(benchmark::State& state) {
  std::vector<float> times = Times();
  engine::AnimationCurve curve;
  // Keys sit at 0, 1/7 and so on up to 1 with values alternating between 0 and 1, so the rising
  // samples pass through all seven segments.
  for (int i = 0; i < 8; ++i) curve.AddKey(static_cast<float>(i) / 7, (i % 2) ? 1.0f : 0.0f, 0.5f, -0.5f);
  for (auto _ : state)
    for (float t : times) benchmark::DoNotOptimize(curve.Evaluate(t));
  state.SetItemsProcessed(state.iterations() * static_cast<long>(times.size()));
}

void Waits_Baseline(benchmark::State& state) {
  // The start value is so large that no counter runs out during the benchmark.
  std::vector<float> remaining(kCount, 1e9f);
  for (auto _ : state) {
    for (float& r : remaining) r -= 0.016f;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Adds nothing to its base; it only gives the waits a concrete component to run on.
class Host : public redoubt::TrunkAnimation {
  REDOUBT_CLASS(Host, redoubt::TrunkAnimation)
 public:
  template <class D>
  static void Declare(D&) {}
};

void Waits_Step(benchmark::State& state) {
  engine::Engine engine(std::make_unique<engine::ManualClock>());
  auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
  // The second argument runs from 1 to 1,000, so no two waits share it, and the long time keeps
  // them all pending.
  for (int i = 0; i < kCount; ++i) host->StartTask(host->WaitTime(1e9f, i + 1));
  engine.Step();
  for (auto _ : state) {
    // Called directly instead of through engine.Step, so the rest of the frame stays out of the
    // figure.
    host->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

BENCHMARK(Tweens_Baseline);
BENCHMARK(Tweens_Scale);
BENCHMARK(Tweens_ScaleWriteOnly);
BENCHMARK(Curve_Baseline);
BENCHMARK(Curve_Keys2);
BENCHMARK(Curve_Keys8);
BENCHMARK(Waits_Baseline);
BENCHMARK(Waits_Step);
BENCHMARK_MAIN();
