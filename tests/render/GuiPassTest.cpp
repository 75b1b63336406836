// The immediate-mode GUI pass: drawers attached while enabled, fed the engine's pointer, keys and
// typed text, drawn last over the scene with straight alpha, a scissor per command and a font atlas
// that goes up once; each engine has a GUI of its own.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <functional>
#include <string>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/gui/ImmediateGUI.h"
#include "tests/render/kit/RenderTestKit.h"
#include "tests/testkit/TestKit.h"

namespace {

using namespace engine;
using rendertest::Near;

// A drawer whose content a test supplies as a function. It hands the GUI its own pointer on enable
// and takes it back on disable, which also happens when its object is deactivated or destroyed, so
// the GUI is not left with a dangling pointer.
class GuiProbe : public Component, public gui::IGUIDrawer {
  REDOUBT_CLASS(GuiProbe, Component)
 public:
  template <class D>
  static void Declare(D&) {}
  std::function<void()> draw;
  int calls = 0;
  void OnEnable() override { gui::ImmediateGUI::Attach(this); }
  void OnDisable() override { gui::ImmediateGUI::Detach(this); }
  void OnGUI() override {
    // Counted before the check, so a probe without a draw function still shows how often it was
    // asked.
    ++calls;
    if (draw) draw();
  }
};

// Fixture with one camera that clears to pure red, so a pixel the GUI leaves alone reads as red.
class GuiPass : public rendertest::FrameTest {
 protected:
  GuiPass() {
    auto* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->backgroundColor = {1, 0, 0, 1};
  }
  // The probe attaches inside AddComponent, before draw is set; that is fine because OnGUI runs
  // only in a later frame. Functions that capture a test's locals by reference must not be drawn
  // after those locals are gone.
  GuiProbe* Probe(std::function<void()> draw) {
    auto* probe = GameObject::Create("gui")->AddComponent<GuiProbe>();
    probe->draw = std::move(draw);
    return probe;
  }
  // The screen pixel at ImGui's (x, y): ImGui counts rows from the top.
  static Color32 At(const Texture2D& shot, int x, int y) { return shot.GetPixel32(x, shot.height() - 1 - y); }
  // A press and release at ImGui's (x, y), a frame each.
  void Click(ImVec2 at) {
    auto& input = test.engine().input();
    // The engine's pointer counts rows from the bottom, so y is flipped as in At. ImGui's button
    // fires on release, hence a frame for the press and one for the release.
    input.FeedMouse({at.x, static_cast<float>(Screen::height()) - 1 - at.y});
    input.FeedMouseButton(0, true);
    test.Step();
    input.FeedMouseButton(0, false);
    test.Step();
  }
  static ImVec2 Centre(ImVec2 min, ImVec2 max) { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
};

TEST_F(GuiPass, DrawsLastWithStraightAlphaAndAScissorPerCommand) {
  auto before = Screenshot();
  EXPECT_FALSE(gui::ImmediateGUI::Find()) << "no drawer, no GUI";
  Probe([] {
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Alpha 128 of 255 leaves 127 of the red and adds 128 green. Blending the colour as if it were
    // already multiplied by alpha would give 255 green.
    list->AddRectFilled({10, 10}, {60, 40}, IM_COL32(0, 255, 0, 128));
    list->PushClipRect({80, 10}, {100, 30});
    // Larger than the clip on every side: the four "clip" probes below lie inside this rectangle
    // but outside x 80..100, y 10..30, so only the scissor can keep them red.
    list->AddRectFilled({70, 5}, {150, 50}, IM_COL32(0, 0, 255, 255));
    list->PopClipRect();
  });
  auto shot = Screenshot();
  EXPECT_TRUE(Near(At(*before, 30, 20), rendertest::kRed));
  EXPECT_TRUE(Near(At(*shot, 30, 20), {127, 128, 0, 255}, 3)) << "half green over the camera's red";
  EXPECT_TRUE(Near(At(*shot, 90, 20), rendertest::kBlue));
  EXPECT_TRUE(Near(At(*shot, 90, 11), rendertest::kBlue)) << "rows counted from the top";
  EXPECT_TRUE(Near(At(*shot, 90, 8), rendertest::kRed)) << "above the clip";
  EXPECT_TRUE(Near(At(*shot, 75, 20), rendertest::kRed)) << "left of the clip";
  EXPECT_TRUE(Near(At(*shot, 110, 20), rendertest::kRed)) << "right of the clip";
  EXPECT_TRUE(Near(At(*shot, 90, 35), rendertest::kRed)) << "below the clip";
  EXPECT_TRUE(Near(At(*shot, 150, 100), rendertest::kRed)) << "the window has no background";
}

TEST_F(GuiPass, TextSamplesTheFontAtlasWhichGoesUpOnce) {
  ImVec2 textMin, textMax;
  Probe([&] {
    ImGui::TextUnformatted("GUI text 123");
    textMin = ImGui::GetItemRectMin();
    textMax = ImGui::GetItemRectMax();
  });
  Screenshot();
  const long firstUploads = renderer.stats().fullUploads;
  EXPECT_GE(firstUploads, 1);
  // From here on, two more frames with the same text must upload nothing.
  renderer.stats().Reset();
  auto shot = Screenshot();
  Screenshot();
  EXPECT_EQ(renderer.stats().fullUploads, 0) << "the atlas is uploaded once";
  EXPECT_EQ(renderer.stats().regionUploads, 0);

  // The glyphs light pixels inside the text's rectangle only.
  int lit = 0, litOutside = 0;
  for (int y = 0; y < shot->height(); ++y)
    for (int x = 0; x < shot->width(); ++x) {
      // The red backdrop has no green, so green picks out the glyphs; the threshold skips their
      // faint edges.
      if (At(*shot, x, y).g < 128) continue;
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const bool inside = fx >= textMin.x && fx < textMax.x && fy >= textMin.y && fy < textMax.y;
      ++(inside ? lit : litOutside);
    }
  EXPECT_GT(lit, 40);
  EXPECT_EQ(litOutside, 0);
}

TEST_F(GuiPass, PointerKeysAndTypedTextReachTheWidgets) {
  int clicks = 0;
  std::string text = "ab";
  ImVec2 buttonMin, buttonMax, fieldMin, fieldMax;
  Probe([&] {
    if (ImGui::Button("Press")) ++clicks;
    buttonMin = ImGui::GetItemRectMin();
    buttonMax = ImGui::GetItemRectMax();
    ImGui::InputText("##field", &text);
    fieldMin = ImGui::GetItemRectMin();
    fieldMax = ImGui::GetItemRectMax();
  });
  // The widgets' rectangles are known only after a first frame has laid them out.
  test.Step();
  Click(Centre(buttonMin, buttonMax));
  EXPECT_EQ(clicks, 1);
  Click({buttonMax.x + 40, buttonMax.y + 40});
  EXPECT_EQ(clicks, 1) << "a click beside the button";

  // A press and release between two frames is still a click.
  auto& input = test.engine().input();
  const ImVec2 c = Centre(buttonMin, buttonMax);
  input.FeedMouse({c.x, static_cast<float>(Screen::height()) - 1 - c.y});
  input.FeedMouseButton(0, true);
  input.FeedMouseButton(0, false);
  // Two frames, so that the press and the release can each be seen in one of their own.
  test.Step(2);
  EXPECT_EQ(clicks, 2);

  // Typed text goes to the focused field, so it is clicked first. The click lands to the right of
  // "ab" and puts the caret at the end, which is why "cd" is appended.
  Click(Centre(fieldMin, fieldMax));
  input.FeedText("cd");
  test.Step();
  EXPECT_EQ(text, "abcd");
  input.FeedKey(KeyCode::Backspace, true);
  test.Step();
  // Released after a single frame, before key repeat could delete a second letter.
  input.FeedKey(KeyCode::Backspace, false);
  test.Step();
  EXPECT_EQ(text, "abc");
}

TEST_F(GuiPass, OnlyActiveEnabledDrawersAreAskedAndEachEngineHasItsOwnGUI) {
  GuiProbe* first = Probe(nullptr);
  GuiProbe* second = Probe(nullptr);
  gui::ImmediateGUI* gui = gui::ImmediateGUI::Find();
  ASSERT_TRUE(gui);
  test.Step();
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(second->calls, 1);
  // Two ways out, the component's own switch and its object's; both end in OnDisable and must
  // detach the probe.
  first->SetEnabled(false);
  second->gameObject()->SetActive(false);
  test.Step();
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(second->calls, 1);
  EXPECT_FALSE(gui->drawData()) << "nobody drew this frame";
  first->SetEnabled(true);
  test.Step();
  EXPECT_EQ(first->calls, 2);
  Object::DestroyImmediate(first->gameObject());
  // The first probe was enabled when destroyed, so its destruction had to detach it.
  EXPECT_EQ(gui->drawerCount(), 0u) << "the destroyed drawer is gone and the inactive one detached";
  // Activation runs OnEnable again, which attaches the probe for the next frame.
  second->gameObject()->SetActive(true);
  test.Step();
  EXPECT_EQ(second->calls, 2);
}

TEST(GuiPassEngines, EachEngineHasItsOwnGUIAndTheLogicRunsWithoutARenderer) {
  {
    // The inner scope destroys this engine with its drawer still attached, so the second one would
    // show anything left behind.
    testkit::TestEngine first;
    GameObject::Create("gui")->AddComponent<GuiProbe>();
    first.Step();
    ASSERT_TRUE(gui::ImmediateGUI::Find());
    EXPECT_EQ(gui::ImmediateGUI::Find()->drawerCount(), 1u);
    EXPECT_TRUE(gui::ImmediateGUI::Find()->drawData()) << "the pass runs headless, without drawing";
  }
  testkit::TestEngine second;
  EXPECT_FALSE(gui::ImmediateGUI::Find()) << "a new engine starts without a GUI";
  // Unlike Find, Current creates the GUI if there is none, so the Find below can be dereferenced.
  EXPECT_EQ(gui::ImmediateGUI::Current().drawerCount(), 0u);
  second.Step();
  // A GUI without drawers still has no draw data after a frame.
  EXPECT_FALSE(gui::ImmediateGUI::Find()->drawData());
}

}  // namespace
