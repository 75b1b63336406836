// What the GM panel draws in the engine's GUI, rendered headless: the frame-rate label and its
// figures on a stepped clock, and the password lock driven by pointer and typed text.
#include <gtest/gtest.h>
#include <imgui.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/gui/ImmediateGUI.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "resources/MiniSQL.h"
#include "startup/FPS.h"
#include "startup/GMPasswordCheck.h"
#include "tests/render/kit/RenderTestKit.h"
#include "tests/testkit/TestKit.h"

namespace redoubt {
namespace {

// Screen pixels at ImGui's coordinates (rows from the top).
struct Area {
  // The right and bottom edges are exclusive and fractions are truncated, so {0, 0, 320, 240}
  // covers exactly a 320 by 240 screen.
  float x0, y0, x1, y1;
};

// Counts the pixels whose red, green and blue add up to more than 60. A faint tint from
// antialiasing stays uncounted, and a black background gives 0.
int LitPixels(const engine::Texture2D& shot, Area area) {
  int lit = 0;
  for (int y = static_cast<int>(area.y0); y < static_cast<int>(area.y1); ++y)
    for (int x = static_cast<int>(area.x0); x < static_cast<int>(area.x1); ++x) {
      // Texture rows count from the bottom, so row 0 of an area in a 240-row shot is texture row
      // 239.
      engine::Color32 c = shot.GetPixel32(x, shot.height() - 1 - y);
      lit += c.r + c.g + c.b > 60;
    }
  return lit;
}

class GMPanelGui : public rendertest::FrameTest {
 protected:
  // The application info is copied before it is changed. MiniSQL is reset only after the data path
  // points at the temporary folder, so no table read earlier from another folder is carried into
  // the test.
  GMPanelGui() {
    testkit::UseDevSettings();
    saved_ = engine::Application::info();
    engine::Application::info().persistentDataPath = data_.path();
    engine::Application::info().platform = "android";
    MiniSQL::ResetForDataFolderChange();
    engine::Screen::SetSize(320, 240);
    // The black background is what lets the tests expect exactly 0 lit pixels wherever the GUI
    // draws nothing.
    engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>()->backgroundColor = {0, 0, 0, 1};
  }
  // This body runs before the members are destroyed, so the temporary folder still exists while
  // MiniSQL lets go of it.
  ~GMPanelGui() override {
    MiniSQL::ResetForDataFolderChange();
    engine::Application::info() = saved_;
  }
  // Where the lock's widgets are: below the window's padding, 100 units of space and the label.
  struct LockLayout {
    Area field, close;
  };
  // Recomputes the positions from ImGui's style and font instead of asking the lock. They depend
  // on neither the typed text nor whether the lock is shown, so a test may take them once and keep
  // them.
  LockLayout Layout() {
    // GetStyle and GetIO read the current context, so the engine's own has to be selected first.
    ImGui::SetCurrentContext(engine::gui::ImmediateGUI::Current().context());
    const ImGuiStyle& style = ImGui::GetStyle();
    const float font = ImGui::GetIO().Fonts->Fonts[0]->FontSize;
    const float left = style.WindowPadding.x;
    // Adds up the stack from the top. With a padding of 8, a space of 100, a spacing of 4 and a
    // font of 13, the field starts at 8 + 100 + 4 + 13 + 4 = 129.
    const float fieldTop = style.WindowPadding.y + GMPasswordCheck::kSpace + style.ItemSpacing.y + font + style.ItemSpacing.y;
    const float fieldBottom = fieldTop + GMPasswordCheck::kFieldHeight;
    const float closeTop = fieldBottom + style.ItemSpacing.y;
    // The huge width limit and the wrap width of 0 keep the text on one line; the button adds its
    // frame padding on both sides.
    const float closeWidth = ImGui::GetIO().Fonts->Fonts[0]->CalcTextSizeA(font, 1e9f, 0, "Close").x + 2 * style.FramePadding.x;
    return {{left, fieldTop, left + GMPasswordCheck::kFieldWidth, fieldBottom},
            {left, closeTop, left + closeWidth, closeTop + font + 2 * style.FramePadding.y}};
  }
  // Presses and releases at the middle of the area, with a frame for each so that both changes are
  // seen. Mouse rows count from the bottom: a middle at 154 on a 240-row screen is fed as 239 -
  // 154 = 85.
  void Click(Area at) {
    auto& input = test.engine().input();
    input.FeedMouse({(at.x0 + at.x1) / 2, static_cast<float>(engine::Screen::height()) - 1 - (at.y0 + at.y1) / 2});
    input.FeedMouseButton(0, true);
    test.Step();
    input.FeedMouseButton(0, false);
    test.Step();
  }
  // The text goes to whichever widget has the focus, so a test clicks the field before typing.
  void Type(const std::string& text) {
    test.engine().input().FeedText(text);
    test.Step();
  }
  // Shows the lock with a callback that counts.
  GMPasswordCheck* ShowLock() {
    GMPasswordCheck* lock = GMPasswordCheck::instance();
    lock->CheckPassword([this] { ++unlocked; });
    EXPECT_TRUE(lock->isShow());
    return lock;
  }
  // Reads the stored flag, giving an empty string when the table has no such entry.
  static std::string Unlock() {
    auto table = MiniSQL::GetTable(GMPasswordCheck::kTable);
    auto it = table->find("is_check");
    return it == table->end() ? "" : it->get<std::string>();
  }
  // Adds up over every ShowLock of a test, so later checks compare with the running total.
  int unlocked = 0;
  testkit::TempDir data_;
  engine::ApplicationInfo saved_;
};

TEST_F(GMPanelGui, TheLockIsDrawnWhileShown) {
  GMPasswordCheck* lock = GMPasswordCheck::instance();
  // Taken with the lock object already there, so it shows that an existing lock draws nothing
  // until asked.
  auto hidden = Screenshot();
  ShowLock();
  auto shown = Screenshot();
  const LockLayout layout = Layout();
  // The label's strip runs from 17 to 4 above the field, which fits a 13-unit line and a spacing
  // of 4. The empty space stops 3 rows earlier, so glyph edges cannot spill into it.
  const Area space{0, 0, 320, layout.field.y0 - 20}, label{8, layout.field.y0 - 17, 160, layout.field.y0 - 4};
  EXPECT_EQ(LitPixels(*hidden, {0, 0, 320, 240}), 0);
  EXPECT_EQ(LitPixels(*shown, space), 0) << "100 units of space above the label";
  EXPECT_GT(LitPixels(*shown, label), 60) << "\"Enter Your Password\"";
  // Half of a 160 by 50 field is 4000 pixels, more than text alone would light, so the filled
  // frame must be there.
  EXPECT_GT(LitPixels(*shown, layout.field), 160 * 50 / 2) << "the text field's frame";
  EXPECT_GT(LitPixels(*shown, layout.close), 20) << "the button";
  EXPECT_EQ(LitPixels(*shown, {layout.field.x1 + 4, 0, 320, 240}), 0);
  // The field shows the typed text masked: two texts of one length look the same.
  auto FieldOf = [&](const char* text) {
    lock->SetInputText(text);
    auto shot = Screenshot();
    std::vector<engine::Color32> pixels;
    for (int y = static_cast<int>(layout.field.y0); y < static_cast<int>(layout.field.y1); ++y)
      for (int x = static_cast<int>(layout.field.x0); x < static_cast<int>(layout.field.x1); ++x)
        pixels.push_back(shot->GetPixel32(x, shot->height() - 1 - y));
    return pixels;
  };
  // Both texts have seven characters, one short of the password, so neither closes the lock
  // between shots.
  const auto empty = FieldOf(""), ones = FieldOf("1111111"), digits = FieldOf("2718281");
  // Without this check the next one would also pass if the field drew no text at all.
  EXPECT_NE(ones, empty);
  EXPECT_EQ(ones, digits);
  lock->Close();
  EXPECT_EQ(LitPixels(*Screenshot(), {0, 0, 320, 240}), 0);
}

TEST_F(GMPanelGui, TypingThePasswordIntoTheFieldUnlocksAndCloseRunsNothing) {
  GMPasswordCheck* lock = ShowLock();
  test.Step();
  const LockLayout layout = Layout();
  Click(layout.field);
  Type("2718281");
  EXPECT_EQ(lock->inputText(), "2718281");
  // This makes eight characters, the password's length, but with a wrong last one.
  Type("9");
  EXPECT_TRUE(lock->isShow()) << "a wrong password does nothing";
  EXPECT_EQ(unlocked, 0);
  test.engine().input().FeedKey(engine::KeyCode::Backspace, true);
  test.Step();
  test.engine().input().FeedKey(engine::KeyCode::Backspace, false);
  test.Step();
  EXPECT_EQ(lock->inputText(), "2718281");
  // The last right character is enough: the lock compares the text as it changes and needs no
  // confirming press.
  Type("8");
  EXPECT_EQ(unlocked, 1);
  EXPECT_FALSE(lock->isShow());
  EXPECT_EQ(Unlock(), "true");
  // Drops the tables held in memory, so the next read has to come from the data folder.
  MiniSQL::ResetForDataFolderChange();
  EXPECT_EQ(Unlock(), "true") << "saved";

  // Removes the stored unlock so that the second part starts from a locked device again.
  MiniSQL::DeleteTable(GMPasswordCheck::kTable);
  MiniSQL::ResetForDataFolderChange();
  ShowLock();
  test.Step();
  Click(layout.close);
  EXPECT_FALSE(lock->isShow());
  EXPECT_EQ(unlocked, 1) << "Close runs nothing";
  EXPECT_EQ(Unlock(), "");
}

// The frame rate counts real time: a clock of 1/8 s per frame, a time scale of 0 and a stall.
TEST_F(GMPanelGui, TheLockTakesThePointerFromTheUIBeneathIt) {
  // A game button over the whole screen, under the GUI.
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  engine::GameObject* canvas = engine::GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* under = engine::GameObject::Create("under", true);
  under->transform()->SetParent(canvas->transform(), false);
  under->rectTransform()->SetSizeDelta({320, 240});
  under->AddComponent<engine::Image>();
  int clicks = 0;
  under->AddComponent<engine::Button>()->onClick()->AddListener([&] { ++clicks; });
  test.Step();
  const LockLayout layout = Layout();
  // Lies to the right of the 160-wide field and below the button, so no widget of the lock covers
  // it.
  const Area beside{280, 200, 300, 220};
  Click(layout.close);
  EXPECT_EQ(clicks, 1) << "no lock: the place is the game's";
  GMPasswordCheck* lock = ShowLock();
  // ImGui decides what is under the pointer from windows it has already laid out, so the lock
  // needs one frame before it can take a press.
  test.Step();
  Click(layout.field);
  Click(beside);
  // Two clicks were made but only one is added, going from 1 to 2.
  EXPECT_EQ(clicks, 2) << "the field took its press, the place beside the lock is still the game's";
  Click(layout.close);
  EXPECT_FALSE(lock->isShow());
  EXPECT_EQ(clicks, 2) << "Close did not also press the button beneath it";
  test.Step();  // the frame that closed it still drew it
  Click(layout.close);
  EXPECT_EQ(clicks, 3) << "with the lock gone the place is the game's again";
}

TEST_F(GMPanelGui, FPSCountsFramesOverRealTimeIntervals) {
  // 1/8 is exact in binary, so the sums of frame times below can be compared with plain equality.
  test.clock().SetFrameTime(0.125);
  // Scaled time now stands still, so any progress must come from real time. The scale is shared
  // state and is put back to 1 at the end.
  engine::Time::SetTimeScale(0);
  auto* fps = engine::GameObject::Create("fps")->AddComponent<FPS>();
  EXPECT_EQ(fps->updateInterval, 0.5f);
  // The first frame only opens the interval: it notes the current time and counts itself.
  test.Step();
  const double start = fps->lastInterval;
  EXPECT_EQ(start, engine::Time::realtimeSinceStartup());
  EXPECT_EQ(fps->frames, 1);
  // Exactly 0.5 s is not enough, because the interval has to be exceeded.
  test.Step(4);  // 0.5 s later: not yet beyond the interval
  EXPECT_EQ(fps->frames, 5);
  EXPECT_EQ(fps->fps, 0);
  test.Step();  // 0.625 s: 6 frames
  EXPECT_FLOAT_EQ(fps->fps, 6 / 0.625f);
  EXPECT_EQ(fps->frames, 0);
  EXPECT_EQ(fps->lastInterval, start + 0.625);
  EXPECT_EQ(fps->Label(), "fps:9.6");

  // 2.375 s plus the next frame's 0.125 s make 2.5 s with one frame counted, so the rate is 0.4
  // and the interval's start moves from 0.625 to 3.125.
  test.clock().Advance(2.375);  // a stall: real time runs on although the step is capped
  test.Step();
  EXPECT_FLOAT_EQ(fps->fps, 1 / 2.5f);
  EXPECT_EQ(fps->lastInterval, start + 3.125);

  fps->updateInterval = 1;
  // Eight frames are exactly 1 s and close nothing; the ninth reaches 1.125 s and gives 9 / 1.125
  // = 8.
  test.Step(8);
  EXPECT_EQ(fps->frames, 8);
  test.Step();
  EXPECT_FLOAT_EQ(fps->fps, 9 / 1.125f);
  engine::Time::SetTimeScale(1);
}

TEST_F(GMPanelGui, FPSDrawsItsLabelInTheGUI) {
  auto* fps = engine::GameObject::Create("fps")->AddComponent<FPS>();
  auto blank = Screenshot();
  // Set directly; the figure lasts into the shot as long as no update interval ends first.
  fps->fps = 59.5f;
  auto shot = Screenshot();
  ImGui::SetCurrentContext(engine::gui::ImmediateGUI::Current().context());
  const ImGuiStyle& style = ImGui::GetStyle();
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, 1e9f, 0, "fps:59.5");
  // One pixel round the text's box: glyphs may reach over its edge.
  const Area label{style.WindowPadding.x - 1, style.WindowPadding.y - 1, style.WindowPadding.x + size.x + 1,
                   style.WindowPadding.y + size.y + 1};
  // Equal counts for the whole screen and for the label's box mean that no pixel is lit outside
  // the box.
  EXPECT_EQ(LitPixels(*blank, {0, 0, 320, 240}), LitPixels(*blank, label)) << "nothing outside the label";
  EXPECT_GT(LitPixels(*shot, label), 40);
  EXPECT_EQ(LitPixels(*shot, {0, 0, 320, 240}), LitPixels(*shot, label));
  // The last glyphs are drawn: the right end of the label is lit.
  EXPECT_GT(LitPixels(*shot, {label.x1 - 15, label.y0, label.x1, label.y1}), 5);
  fps->SetEnabled(false);
  EXPECT_EQ(LitPixels(*Screenshot(), {0, 0, 320, 240}), 0);
}

}  // namespace
}  // namespace redoubt
