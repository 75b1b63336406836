// Pointer input costs, each against a baseline in the same run:
//   Raycast_Nested       one pointer raycast against 500 targets in 3 nested canvases with raycast
//                        filters on 10 ancestors, against Raycast_FlatRects (a loop testing 500
//                        screen rects) and Raycast_FlatTransformed (the same 500 targets tested
//                        through their transforms in a flat loop, no hierarchy walk);
//   Raycast_NestedMoved  the same raycast right after one of the targets moved, which makes the
//                        raycast walk the canvases again (what a frame with UI motion pays);
//   Frame_PointerMove    a frame in which the mouse moves over a screen without handlers, against
//                        Frame_Empty (the same screen, the mouse still); allocations counted;
//   ScreenToLocal        a screen point into a rect three levels deep, against Inverse4x4 (one
//                        general 4×4 inverse and a point multiply).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/input/GraphicRaycast.h"
#include "engine/input/RectTransformUtility.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "bench/CountingAllocator.h"

using bench::allocations;

namespace {

using namespace engine;

class AcceptAll : public Component, public ICanvasRaycastFilter {
  REDOUBT_HOST_CLASS(AcceptAll, Component)
 public:
  template <class D>
  static void Declare(D&) {}
  bool IsRaycastLocationValid(Vector2 p, Camera*) override { return p.x >= 0; }
};

GameObject* Rect(GameObject* parent, Vector2 pos, Vector2 size) {
  GameObject* go = GameObject::Create("r", true);
  go->transform()->SetParent(parent->transform(), false);
  go->rectTransform()->SetSizeDelta(size);
  go->rectTransform()->SetAnchoredPosition(pos);
  return go;
}

// A root canvas, a nested override canvas inside it and another inside that; a chain of 10
// ancestors with filters; 500 image targets spread over the three canvases.
struct Screen3 {
  Screen3() {
    Screen::SetSize(1280, 720);
    GameObject* root = GameObject::Create("root", true);
    root->AddComponent<Canvas>();
    GameObject* at = root;
    for (int i = 0; i < 10; ++i) {
      at = Rect(at, {0, 0}, {1200, 700});
      at->AddComponent<AcceptAll>();
    }
    GameObject* nested1 = Rect(at, {0, 0}, {1200, 700});
    auto* c1 = nested1->AddComponent<Canvas>();
    c1->SetOverrideSorting(true);
    c1->SetSortingOrder(1);
    GameObject* nested2 = Rect(nested1, {0, 0}, {1200, 700});
    auto* c2 = nested2->AddComponent<Canvas>();
    c2->SetOverrideSorting(true);
    c2->SetSortingOrder(2);
    GameObject* parents[3] = {at, nested1, nested2};
    for (int i = 0; i < 500; ++i) {
      GameObject* go = Rect(parents[i % 3], {static_cast<float>(i % 25) * 40 - 500, static_cast<float>(i / 25) * 30 - 300}, {36, 26});
      targets.push_back(go->AddComponent<Image>());
    }
  }
  std::vector<Graphic*> targets;
};

void Raycast_FlatRects(benchmark::State& state) {
  std::vector<engine::Rect> rects;
  for (int i = 0; i < 500; ++i) rects.push_back({static_cast<float>(i % 25) * 40, static_cast<float>(i / 25) * 30, 36, 26});
  Vector2 p{642, 361};
  for (auto _ : state) {
    int hits = 0;
    for (const auto& r : rects) hits += r.Contains(p);
    benchmark::DoNotOptimize(hits);
  }
}

void Raycast_FlatTransformed(benchmark::State& state) {
  Engine engine(std::make_unique<ManualClock>());
  Screen3 screen;
  engine.Step();
  Vector2 p{642, 361};
  for (auto _ : state) {
    int hits = 0;
    for (Graphic* g : screen.targets) {
      Vector2 local;
      hits += RectTransformUtility::ScreenPointToLocalPointInRectangle(*g->transform(), p, nullptr, local) &&
              g->rectTransform()->rect().Contains(local);
    }
    benchmark::DoNotOptimize(hits);
  }
}

// Raycasts over Screen3; with `moveFirst` one target moves before each of them.
void NestedRaycasts(benchmark::State& state, bool moveFirst) {
  Engine engine(std::make_unique<ManualClock>());
  Screen3 screen;
  engine.Step();
  std::vector<RaycastResult> out;
  Vector2 p{642, 361};
  RectTransform* moving = screen.targets.back()->rectTransform();
  Vector2 at = moving->anchoredPosition();
  GraphicRaycast::Raycast(p, out);
  long before = allocations.load();
  float step = 0;
  for (auto _ : state) {
    if (moveFirst) {
      step = step > 0 ? 0 : 1;
      moving->SetAnchoredPosition({at.x + step, at.y});
    }
    GraphicRaycast::Raycast(p, out);
    benchmark::DoNotOptimize(out.size());
  }
  state.counters["allocs/raycast"] = static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["hits"] = static_cast<double>(out.size());
}
void Raycast_Nested(benchmark::State& state) { NestedRaycasts(state, false); }
void Raycast_NestedMoved(benchmark::State& state) { NestedRaycasts(state, true); }

// 50 graphics that are not handlers, and an event system.
void Frame(benchmark::State& state, bool moving) {
  Engine engine(std::make_unique<ManualClock>());
  Screen::SetSize(1280, 720);
  GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  GameObject* root = GameObject::Create("root", true);
  root->AddComponent<Canvas>();
  for (int i = 0; i < 50; ++i) Rect(root, {static_cast<float>(i % 10) * 100 - 500, static_cast<float>(i / 10) * 100 - 250}, {90, 90})->AddComponent<Image>();
  engine.Step();
  engine.Step();
  long before = allocations.load();
  float x = 0;
  for (auto _ : state) {
    if (moving) {
      x = x > 1200 ? 0 : x + 7;
      engine.input().FeedMouse({x, 360});
    }
    engine.Step();
  }
  state.counters["allocs/frame"] = static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
void Frame_Empty(benchmark::State& state) { Frame(state, false); }
void Frame_PointerMove(benchmark::State& state) { Frame(state, true); }

// A general 4×4 inverse by cofactors, and a point through it.
Vector3 InvertAndMultiply(const Matrix4x4& a, Vector3 p) {
  const float* m = a.m;
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  float k = 1 / det;
  Matrix4x4 out;
  for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * k;
  return out.MultiplyPoint(p);
}

void Inverse4x4(benchmark::State& state) {
  Matrix4x4 m = Matrix4x4::TRS({10, 20, 0}, Quaternion::Euler(0, 0, 30), {2, 2, 1});
  Vector3 p{100, 200, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(InvertAndMultiply(m, p));
  }
}

void ScreenToLocal(benchmark::State& state) {
  Engine engine(std::make_unique<ManualClock>());
  GameObject* root = GameObject::Create("root", true);
  root->AddComponent<Canvas>();
  GameObject* a = Rect(root, {10, 20}, {500, 500});
  a->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 30));
  GameObject* b = Rect(a, {5, 5}, {300, 300});
  GameObject* c = Rect(b, {1, 2}, {100, 100});
  engine.Step();
  Vector2 local;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RectTransformUtility::ScreenPointToLocalPointInRectangle(*c->transform(), {320, 240}, nullptr, local));
    benchmark::DoNotOptimize(local);
  }
}

BENCHMARK(Raycast_FlatRects);
BENCHMARK(Raycast_FlatTransformed);
BENCHMARK(Raycast_Nested);
BENCHMARK(Raycast_NestedMoved);
BENCHMARK(Frame_Empty);
BENCHMARK(Frame_PointerMove);
BENCHMARK(Inverse4x4);
BENCHMARK(ScreenToLocal);

}  // namespace

BENCHMARK_MAIN();
