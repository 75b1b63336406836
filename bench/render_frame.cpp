// The renderer at phone size (1080 × 1920) on the headless back end (Mesa's software rasteriser):
//   Frame_Screen500 draws a 500-widget UI screen against Frame_Baseline, a clear-only frame; the
//     counters compare its draw calls with the runs of (material, texture) counted from the tree;
//   Shot_ReadbackAndPng reads the screen back and encodes it against Shot_Baseline, the PNG
//     encoding of the same pixels alone.
//   Frame_Screen500OneChanging is that screen as a game has it when something moves: every frame one
//     widget takes another colour, the engine steps (the canvas is rebuilt) and the screen is drawn;
//   Frame_Interleaved draws a clear-only frame and a Screen500 frame alternately, 101 rounds, and
//     reports the medians of the per-round ratios of wall time (Ratio) and process CPU time
//     (CpuRatio): steadier than two separate rows on a loaded machine.
// Each figure waits for the GPU (glFinish), so it is the whole cost of the frame. The frame figures
// also measure the process's CPU time (the software rasteriser's worker threads included), which
// holds up better than wall time on a loaded machine.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Sprite.h"
#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIFrame.h"

namespace {

using namespace engine;

constexpr int kWidth = 1080, kHeight = 1920, kWidgets = 500;

std::shared_ptr<Texture2D> Atlas(uint8_t tint) {
  auto t = Texture2D::Create(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      t->SetPixel32(x, y, {static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), tint, static_cast<uint8_t>(128 + (x ^ y) % 128)});
  return t;
}

// A list screen: 500 icons of 80 × 40 in cells of 88 × 44 (12 a row, 42 rows fill the screen), from
// three atlases in runs of 25, every fifth run greyed through the kit's material.
struct Screen500 {
  Screen500() : engine(std::make_unique<ManualClock>()), renderer(context) {
    Screen::SetSize(kWidth, kHeight);
    GameObject::Create("Main Camera")->AddComponent<Camera>();
    GameObject* root = GameObject::Create("UIRoot", true);
    root->AddComponent<Canvas>();
    std::shared_ptr<Texture2D> atlases[3] = {Atlas(40), Atlas(120), Atlas(200)};
    auto grey = std::make_shared<Material>("UI/TGUIGraphic");
    grey->EnableKeyword("_GRAY");
    for (int i = 0; i < kWidgets; ++i) {
      GameObject* go = GameObject::Create("icon", true);
      go->transform()->SetParent(root->transform(), false);
      go->rectTransform()->SetSizeDelta({80, 40});
      go->rectTransform()->SetAnchoredPosition({static_cast<float>(i % 12 * 88 - 484), static_cast<float>(910 - i / 12 * 44)});
      auto* image = go->AddComponent<Image>();
      int run = i / 25;
      const auto& atlas = atlases[run % 3];
      image->SetSprite(Sprite::Create(atlas, {static_cast<float>(i % 4 * 32), 0, 32, 32}, {16, 16}));
      if (run % 5 == 4) image->SetMaterial(grey);
      images.push_back(image);
    }
    engine.Step();  // lays out and builds the draw list
    // The runs a renderer cannot merge: changes of (material, texture) along the draw order.
    const Material* lastMaterial = nullptr;
    const Texture2D* lastTexture = nullptr;
    for (Image* image : images) {
      const Material* m = image->materialForRendering().get();
      const Texture2D* t = image->mainTexture().get();
      if (m != lastMaterial || t != lastTexture) ++runs;
      lastMaterial = m;
      lastTexture = t;
    }
  }
  ~Screen500() { Screen::SetSize(0, 0); }

  render::HeadlessContext context;
  Engine engine;
  render::Renderer renderer;
  std::vector<Image*> images;
  long runs = 0;
};

Screen500& Fixture() {
  static Screen500 fixture;
  return fixture;
}

void Frame_Baseline(benchmark::State& state) {
  auto& f = Fixture();
  for (auto _ : state) {
    f.renderer.Begin(nullptr, Color{0, 0, 0, 1});
    f.renderer.End();
    glFinish();
  }
}

void Frame_Screen500(benchmark::State& state) {
  auto& f = Fixture();
  const DrawList& list = UIFrame::Current()->drawList();
  f.renderer.stats().Reset();
  for (auto _ : state) {
    f.renderer.Begin(nullptr, Color{0, 0, 0, 1});
    f.renderer.DrawUI(list);
    f.renderer.End();
    glFinish();
  }
  auto perFrame = [&](long n) { return static_cast<double>(n) / static_cast<double>(state.iterations()); };
  state.counters["draw_calls"] = perFrame(f.renderer.stats().drawCalls);
  state.counters["uploads"] = perFrame(f.renderer.stats().fullUploads + f.renderer.stats().regionUploads);
  state.counters["runs_in_tree"] = static_cast<double>(f.runs);
  state.counters["widgets"] = kWidgets;
}

void Frame_Screen500OneChanging(benchmark::State& state) {
  auto& f = Fixture();
  size_t next = 0;
  for (auto _ : state) {
    Image* image = f.images[next++ % f.images.size()];
    image->SetColor(image->color().r == 1 ? Color{0.8f, 0.9f, 1, 1} : Color{1, 1, 1, 1});
    f.engine.Step();
    f.renderer.Begin(nullptr, Color{0, 0, 0, 1});
    f.renderer.DrawUI(UIFrame::Current()->drawList());
    f.renderer.End();
    glFinish();
  }
  for (Image* image : f.images) image->SetColor({1, 1, 1, 1});
  f.engine.Step();
}

// Wall and process CPU seconds of one frame.
struct FrameCost {
  double wall = 0, cpu = 0;
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Draw>
FrameCost TimeFrame(Screen500& f, Draw draw) {
  auto wall = std::chrono::steady_clock::now();
  double cpu = ProcessCpuSeconds();
  f.renderer.Begin(nullptr, Color{0, 0, 0, 1});
  draw();
  f.renderer.End();
  glFinish();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(), ProcessCpuSeconds() - cpu};
}

double Median(std::vector<double>& values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

void Frame_Interleaved(benchmark::State& state) {
  auto& f = Fixture();
  const DrawList& list = UIFrame::Current()->drawList();
  std::vector<double> wall, cpu, clearWall, screenWall;
  for (auto _ : state) {
    wall.clear();
    cpu.clear();
    clearWall.clear();
    screenWall.clear();
    for (int round = 0; round < 101; ++round) {
      FrameCost clear = TimeFrame(f, [] {});
      FrameCost screen = TimeFrame(f, [&] { f.renderer.DrawUI(list); });
      wall.push_back(screen.wall / clear.wall);
      clearWall.push_back(clear.wall * 1e3);
      screenWall.push_back(screen.wall * 1e3);
      cpu.push_back(screen.cpu / clear.cpu);
    }
  }
  state.counters["Ratio"] = Median(wall);
  state.counters["CpuRatio"] = Median(cpu);
  state.counters["clear_ms"] = Median(clearWall);
  state.counters["screen_ms"] = Median(screenWall);
}

void Shot_Baseline(benchmark::State& state) {
  auto& f = Fixture();
  auto picture = Texture2D::Create(1, 1);
  f.renderer.ReadScreen(*picture);
  for (auto _ : state) benchmark::DoNotOptimize(picture->EncodeToPNG());
}

void Shot_ReadbackAndPng(benchmark::State& state) {
  auto& f = Fixture();
  auto picture = Texture2D::Create(1, 1);
  for (auto _ : state) {
    f.renderer.ReadScreen(*picture);
    benchmark::DoNotOptimize(picture->EncodeToPNG());
  }
}

}  // namespace

BENCHMARK(Frame_Baseline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Frame_Screen500)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Frame_Screen500OneChanging)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Frame_Interleaved)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Shot_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(Shot_ReadbackAndPng)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
