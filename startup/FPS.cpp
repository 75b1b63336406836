/*
 * Averages the frame rate over windows of real time and draws it in the GUI pass, to which the
 * component is attached only while enabled.
 */
#include "startup/FPS.h"

#include <imgui.h>

#include <charconv>

#include "engine/Engine.h"

namespace redoubt {

std::string FPS::Label() const {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, fps).ptr;  // the shortest text that reads back
  return "fps:" + std::string(digits, end);
}

void FPS::Start() {
  lastInterval = engine::Time::realtimeSinceStartup();
  frames = 0;
}

void FPS::Update() {
  ++frames;
  const double now = engine::Time::realtimeSinceStartup();
  if (now > lastInterval + updateInterval) {
    // Dividing by the time really elapsed, not by the interval, keeps the overshoot out: 31 frames
    // in 0.516 s give about 60.
    fps = static_cast<float>(frames / (now - lastInterval));
    frames = 0;
    lastInterval = now;
  }
}

void FPS::OnEnable() { engine::gui::ImmediateGUI::Attach(this); }

void FPS::OnDisable() { engine::gui::ImmediateGUI::Detach(this); }

void FPS::OnGUI() { ImGui::TextUnformatted(Label().c_str()); }

}  // namespace redoubt
