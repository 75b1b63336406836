// The UI pass and the kit's graphics core against what they cannot avoid, in the same run:
//
//   ColourFrame   500 images on a canvas. Baseline: rebuilding one image's mesh alone. OneChanged: a
//                 frame in which one image changed colour. AllChanged: a frame in which all 500 did.
//                 Targets: OneChanged ≤ 2 × Baseline, AllChanged ≥ 50 × OneChanged.
//   SteadyFrame   Baseline: a frame over 500 plain rect objects without a canvas. Canvas: a frame with
//                 the 500 images untouched. Target ≤ 1.2 ×, no allocation ("allocs" per frame).
//   SharedMaterial Baseline: one hash-map find of a material key. AcquireRelease: acquiring and
//                 releasing a cached shared material. Target ≤ 3 ×, no allocation.
//   Outline       Baseline: copying 20,400 vertices. Width2: the outline of width 2 over 200 quads
//                 (1,200 → 20,400 vertices), the quads written back first. Target ≤ 3 ×;
//                 "growths" counts the vertex list's growths in a first, cold call.
//   Batches       FullRedraw: the draw list of the 500 images walked again; "batches" must be ≤ 3.
//   ScrollFrame   a frame in which the 500 images' parent moved (the draw list walked again).
//                 Baseline: without a mask. Masked: inside a rect mask showing a fifth of them (the
//                 rest left out of the list); "vertices" counts what was drawn.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UIFrame.h"
#include "startup/ObjectPool.h"
#include "ui/text/TEffectUtils.h"
#include "bench/CountingAllocator.h"

using bench::allocations;

namespace {

using namespace engine;
using redoubt::TEffectUtils;

constexpr int kImages = 500;

struct Screen500 {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(std::make_unique<ManualClock>());
  std::shared_ptr<Texture2D> atlas = std::make_shared<Texture2D>(512, 512);
  std::vector<Image*> images;
  GameObject* content = nullptr;
  // The images lie under `content`, a full-screen rect (below a 1280 × 144 rect mask when `masked`).
  explicit Screen500(bool withCanvas, bool masked = false) {
    Screen::SetSize(1280, 720);
    GameObject* root = GameObject::Create("UIRoot", true);
    if (withCanvas) root->AddComponent<Canvas>();
    content = GameObject::Create("content", true);
    content->transform()->SetParent(root->transform(), false);
    content->rectTransform()->SetSizeDelta({1280, 720});
    if (masked) {
      GameObject* viewport = GameObject::Create("viewport", true);
      viewport->transform()->SetParent(root->transform(), false);
      viewport->rectTransform()->SetSizeDelta({1280, 144});
      viewport->AddComponent<RectMask2D>();
      content->transform()->SetParent(viewport->transform(), false);
    }
    for (int i = 0; i < kImages; ++i) {
      GameObject* go = GameObject::Create("icon", true);
      go->transform()->SetParent(content->transform(), false);
      go->rectTransform()->SetSizeDelta({40, 40});
      go->rectTransform()->SetAnchoredPosition({static_cast<float>(i % 25) * 48 - 600, static_cast<float>(i / 25) * 34 - 340});
      if (!withCanvas) continue;
      Image* img = go->AddComponent<Image>();
      float cell = static_cast<float>(i % 16) * 32;
      img->SetSprite(Sprite::Create(atlas, {cell, cell, 32, 32}, {16, 16}));  // one atlas, many sprites
      images.push_back(img);
    }
    for (int i = 0; i < 3; ++i) engine->Step();
  }
};

Color Flip(int64_t i) { return i % 2 ? Color{1, 0.5f, 0.5f, 1} : Color{1, 1, 1, 1}; }

void ColourFrame_Baseline(benchmark::State& state) {
  Screen500 s(true);
  Image* one = s.images[250];
  int64_t i = 0;
  for (auto _ : state) {
    one->SetColor(Flip(++i));
    one->Rebuild();
  }
}

void ColourFrame_OneChanged(benchmark::State& state) {
  Screen500 s(true);
  int64_t i = 0;
  for (auto _ : state) {
    s.images[250]->SetColor(Flip(++i));
    s.engine->Step();
  }
  state.counters["rebuilt"] = UIFrame::Current()->lastStats().graphicsRebuilt;
  state.counters["patched"] = UIFrame::Current()->lastStats().patched;
}

void ColourFrame_AllChanged(benchmark::State& state) {
  Screen500 s(true);
  int64_t i = 0;
  for (auto _ : state) {
    Color c = Flip(++i);
    for (Image* img : s.images) img->SetColor(c);
    s.engine->Step();
  }
  state.counters["rebuilt"] = UIFrame::Current()->lastStats().graphicsRebuilt;
}

void SteadyFrame(benchmark::State& state, bool withCanvas) {
  Screen500 s(withCanvas);
  size_t before = allocations.load();
  for (auto _ : state) s.engine->Step();
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
void SteadyFrame_Baseline(benchmark::State& state) { SteadyFrame(state, false); }
void SteadyFrame_Canvas(benchmark::State& state) { SteadyFrame(state, true); }

struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

void SharedMaterial_Baseline(benchmark::State& state) {
  std::unordered_map<std::string, int, KeyHash, std::equal_to<>> map;
  for (int i = 0; i < 64; ++i) map.emplace(std::to_string(1000 + i) + "_0_0_1_False_0", i);
  std::string_view key = "1032_0_0_1_False_0";
  for (auto _ : state) benchmark::DoNotOptimize(map.find(key));
}

void SharedMaterial_AcquireRelease(benchmark::State& state) {
  Engine engine(std::make_unique<ManualClock>());
  GameObject* holder = GameObject::Create("holder");
  GameObject* user = GameObject::Create("user");
  auto alpha = std::make_shared<Texture2D>(4, 4);
  auto kept = TEffectUtils::GetGraphicMaterial(holder, alpha, nullptr, 1, nullptr, false, nullptr);  // keeps it cached
  for (int i = 0; i < 63; ++i) {  // other keys beside it, as on a real screen
    auto other = std::make_shared<Texture2D>(1, 1);
    TEffectUtils::GetGraphicMaterial(holder, other, nullptr, 1, nullptr, false, nullptr);
  }
  size_t before = allocations.load();
  for (auto _ : state) {
    auto md = TEffectUtils::GetGraphicMaterial(user, alpha, nullptr, 1, nullptr, false, nullptr);
    TEffectUtils::ClearMaterial(user, md);
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

std::vector<UIVertex> Quads200() {
  MeshBuilder vh;
  for (int i = 0; i < 200; ++i) {
    float x = static_cast<float>(i % 20) * 12, y = static_cast<float>(i / 20) * 14;
    AddQuad(vh, {x, y, x + 10, y + 12}, {0, 0, 1, 1}, {255, 255, 255, 255});
  }
  std::vector<UIVertex> stream;
  vh.ReadStream(stream);
  return stream;  // 1,200 vertices
}

void Outline_Baseline(benchmark::State& state) {
  std::vector<UIVertex> from(20400), to(20400);
  for (auto _ : state) {
    std::copy(from.begin(), from.end(), to.begin());
    benchmark::DoNotOptimize(to.data());
  }
}

void Outline_Width2(benchmark::State& state) {
  Engine engine(std::make_unique<ManualClock>());
  GameObject* go = GameObject::Create("text");
  std::vector<UIVertex> quads = Quads200();
  MeshBuilder vh;
  // A cold call first: how often the vertex list grows while the outline is made.
  size_t before = allocations.load();
  vh.WriteStream(quads);
  size_t afterWrite = allocations.load();
  TEffectUtils::ApplyOutLine(go, vh, {0, 0, 0, 1}, 2, 0);
  double coldAllocs = static_cast<double>(allocations.load() - afterWrite);
  (void)before;
  for (auto _ : state) {
    vh.WriteStream(quads);
    TEffectUtils::ApplyOutLine(go, vh, {0, 0, 0, 1}, 2, 0);
    benchmark::DoNotOptimize(vh.vertices().data());
  }
  state.counters["vertices"] = vh.currentVertCount();
  // Cold: the pooled list's one growth, and the mesh's vertex and index lists taking the result.
  state.counters["cold_allocs"] = coldAllocs;
}

void Batches_Baseline(benchmark::State& state) {
  std::vector<UIVertex> from(kImages * 4), to(kImages * 4);
  for (auto _ : state) {
    std::copy(from.begin(), from.end(), to.begin());
    benchmark::DoNotOptimize(to.data());
  }
}

void Batches_FullRedraw(benchmark::State& state) {
  Screen500 s(true);
  for (auto _ : state) {
    UIFrame::Current()->MarkStructure();
    s.engine->Step();
  }
  state.counters["batches"] = static_cast<double>(UIFrame::Current()->drawList().batchCount());
}

void ScrollFrame(benchmark::State& state, bool masked) {
  Screen500 s(true, masked);
  int64_t i = 0;
  for (auto _ : state) {
    s.content->rectTransform()->SetAnchoredPosition({0, static_cast<float>(++i % 2)});
    s.engine->Step();
  }
  size_t vertices = 0;
  for (const auto& c : UIFrame::Current()->drawList().canvases)
    for (const auto& b : c.batches) vertices += b.vertices.size();
  state.counters["vertices"] = static_cast<double>(vertices);
}
void ScrollFrame_Baseline(benchmark::State& state) { ScrollFrame(state, false); }
void ScrollFrame_Masked(benchmark::State& state) { ScrollFrame(state, true); }

}  // namespace

BENCHMARK(ColourFrame_Baseline);
BENCHMARK(ColourFrame_OneChanged);
BENCHMARK(ColourFrame_AllChanged);
BENCHMARK(SteadyFrame_Baseline);
BENCHMARK(SteadyFrame_Canvas);
BENCHMARK(SharedMaterial_Baseline);
BENCHMARK(SharedMaterial_AcquireRelease);
BENCHMARK(Outline_Baseline);
BENCHMARK(Outline_Width2);
BENCHMARK(Batches_Baseline);
BENCHMARK(Batches_FullRedraw);
BENCHMARK(ScrollFrame_Baseline);
BENCHMARK(ScrollFrame_Masked);
BENCHMARK_MAIN();
