// The immediate-mode GUI's share of a frame at phone size (1080 × 1920) on the headless back end:
// GuiFrame_Label (one text line, as the frame-rate readout draws) and GuiFrame_Form (a label, a text
// field and a button, as the GM lock draws) against GuiFrame_Baseline, the same engine frame with a
// camera and no GUI. Each figure waits for the GPU (glFinish) and counts the process's CPU time.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/gui/ImmediateGUI.h"
#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

class BenchDrawer : public Component, public gui::IGUIDrawer {
  REDOUBT_CLASS(BenchDrawer, Component)
 public:
  template <class D>
  static void Declare(D&) {}
  std::function<void()> draw;
  void OnEnable() override { gui::ImmediateGUI::Attach(this); }
  void OnDisable() override { gui::ImmediateGUI::Detach(this); }
  void OnGUI() override { draw(); }
};

struct Phone {
  Phone() : engine(std::make_unique<ManualClock>()), renderer(context) {
    Screen::SetSize(1080, 1920);
    GameObject::Create("Main Camera")->AddComponent<Camera>();
    renderer.AttachTo(engine);
  }
  ~Phone() { Screen::SetSize(0, 0); }
  void Run(benchmark::State& state) {
    engine.Step();
    for (auto _ : state) {
      engine.Step();
      glFinish();
    }
  }
  render::HeadlessContext context;
  Engine engine;
  render::Renderer renderer;
};

void GuiFrame_Baseline(benchmark::State& state) { Phone().Run(state); }

void GuiFrame_Label(benchmark::State& state) {
  Phone phone;
  GameObject::Create("fps")->AddComponent<BenchDrawer>()->draw = [] { ImGui::TextUnformatted("fps:59.94006"); };
  phone.Run(state);
}

void GuiFrame_Form(benchmark::State& state) {
  Phone phone;
  std::string text = "2718";
  GameObject::Create("form")->AddComponent<BenchDrawer>()->draw = [&text] {
    ImGui::Dummy(ImVec2(0, 100));
    ImGui::TextUnformatted("Enter Your Password");
    ImGui::SetNextItemWidth(160);
    ImGui::InputText("##text", &text, ImGuiInputTextFlags_Password);
    ImGui::Button("Close");
  };
  phone.Run(state);
}

}  // namespace

BENCHMARK(GuiFrame_Baseline)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(GuiFrame_Label)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(GuiFrame_Form)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_MAIN();
