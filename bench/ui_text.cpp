// The kit text on a screen, against what it cannot avoid, in the same run:
//
//   Frame    500 labels on a canvas. Baseline: a frame where nothing changed. OneLabel: a frame
//            where one 20-character label got a new text. LabelLayout: that label's layout alone
//            (the generator laying out 20 units and filling a mesh). The target is
//            OneLabel ≤ 1.5 × (Baseline + LabelLayout); "allocs" counts allocations per frame.
//   Effects  100 characters with gradient, underline, outline 1 and shadow. Baseline: copying the
//            resulting vertices; Chain: rebuilding the text's mesh with its effect chain (the
//            layout itself is kept); allocations per rebuild after warm-up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "ui/text/TText.h"
#include "bench/CountingAllocator.h"

using bench::allocations;

namespace {

using namespace engine;
using redoubt::TText;

std::shared_ptr<Font> MakeFont() {
  auto load = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return Font::FromFaceFile(path, Bytes(std::istreambuf_iterator<char>(in), {}), 0, nullptr);
  };
  auto font = load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  font->AddFallback(load("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
  return font;
}

struct Screen500 {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(std::make_unique<ManualClock>());
  std::shared_ptr<Font> font = MakeFont();
  std::vector<TText*> labels;
  Screen500() {
    Screen::SetSize(1280, 720);
    GameObject* root = GameObject::Create("UIRoot", true);
    root->AddComponent<Canvas>();
    for (int i = 0; i < 500; ++i) {
      GameObject* go = GameObject::Create("label", true);
      go->transform()->SetParent(root->transform(), false);
      go->rectTransform()->SetSizeDelta({120, 30});
      go->rectTransform()->SetAnchoredPosition({static_cast<float>(i % 10) * 120 - 600, static_cast<float>(i / 10) * 14 - 350});
      TText* t = go->AddComponent<TText>();
      t->SetFont(font);
      t->SetFontSize(18);
      t->SetText("Gold 金币 x" + std::to_string(1000 + i));
      labels.push_back(t);
    }
    for (int i = 0; i < 3; ++i) engine->Step();
  }
};

const char* kTexts[2] = {"Level 12 战斗力 98765 ok", "Level 13 战斗力 12345 ok"};  // 20 units each

void Frame_Baseline(benchmark::State& state) {
  Screen500 s;
  for (auto _ : state) s.engine->Step();
}

void Frame_OneLabel(benchmark::State& state) {
  Screen500 s;
  int flip = 0;
  for (int i = 0; i < 4; ++i) {  // warm: both texts' glyphs and buffers
    s.labels[250]->SetText(kTexts[flip ^= 1]);
    s.engine->Step();
  }
  const size_t before = allocations.load();
  for (auto _ : state) {
    s.labels[250]->SetText(kTexts[flip ^= 1]);
    s.engine->Step();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void Frame_LabelLayout(benchmark::State& state) {
  Screen500 s;
  TextGenerator generator;
  MeshBuilder mesh;
  TextGenerationSettings settings = s.labels[250]->GetGenerationSettings({120, 30});
  int flip = 0;
  for (auto _ : state) {
    generator.Populate(kTexts[flip ^= 1], settings);
    mesh.Clear();
    generator.FillMesh(mesh, {}, 1);
    benchmark::DoNotOptimize(mesh.vertices().data());
  }
}

struct EffectText {
  Screen500 screen;
  TText* t = screen.labels[0];
  EffectText() {
    t->rectTransform()->SetSizeDelta({2000, 40});
    t->SetText(std::string(60, 'a') + "中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文");
    t->colorType = redoubt::TTextColorType::Gradient;
    t->isUnderLine = t->isOutLine = t->isShadow = true;
    t->SetVerticesDirty();
    screen.engine->Step();
  }
};

void Effects_Baseline(benchmark::State& state) {
  EffectText e;
  std::vector<UIVertex> result, copy;
  e.t->mesh().ReadStream(result);
  copy.reserve(result.size());
  for (auto _ : state) {
    copy.assign(result.begin(), result.end());
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["vertices"] = static_cast<double>(result.size());
}

void Effects_Chain(benchmark::State& state) {
  EffectText e;
  for (int i = 0; i < 3; ++i) {
    e.t->SetVerticesDirty();
    e.t->Rebuild();
  }
  const size_t before = allocations.load();
  for (auto _ : state) {
    e.t->SetVerticesDirty();
    e.t->Rebuild();
    benchmark::DoNotOptimize(e.t->mesh().vertices().data());
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(Frame_Baseline);
BENCHMARK(Frame_OneLabel);
BENCHMARK(Frame_LabelLayout);
BENCHMARK(Effects_Baseline);
BENCHMARK(Effects_Chain);
BENCHMARK_MAIN();
