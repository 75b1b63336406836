// The engine's controls driven by injected pointer input: buttons, toggles and their group, sliders,
// drop-downs, input fields and scroll views; and tweens on frame tasks.
#include <gtest/gtest.h>

#include "engine/ClassList.h"
#include "engine/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIFrame.h"
#include "tests/engine/input/PointerTestScene.h"

using namespace engine;
using inputtest::PointerScene;

// Drives controls from the outside, as a user would, and checks what their listeners hear. A test
// makes a PointerScene, whose Box puts an image on the canvas at a given centre and size, adds the
// control to it, and then clicks, presses or moves at screen positions, while listeners write to
// local variables that are compared afterwards. Pauses of 30 frames between clicks let the
// multi-click time pass. Some setters are called directly, to show when they stay silent. The
// tween test needs no pointer: it only steps frames.
TEST(Controls, AButtonClickCallsItsListenersUnlessNotInteractable) {
  PointerScene s;
  GameObject* go = s.Box("ok", {200, 200}, {100, 50}, nullptr, false);
  auto* button = go->AddComponent<Button>();
  int clicks = 0;
  button->onClick()->AddListener([&] { ++clicks; });
  int second = button->onClick()->AddListener([&] { clicks += 10; });
  s.Click({200, 200});
  EXPECT_EQ(clicks, 11);
  button->onClick()->RemoveListenerById(second);
  s.te.Step(30);
  s.Click({200, 200});
  EXPECT_EQ(clicks, 12);
  // The group sits on the button's own object and the button's own setting is left as it was; the
  // group alone must silence it and change the tint.
  go->AddComponent<CanvasGroup>()->interactable = false;
  s.te.Step(30);
  s.Click({200, 200});
  EXPECT_EQ(clicks, 12);
  EXPECT_EQ(go->GetComponent<Image>()->tint(), button->colors().disabledColor);
  button->onClick()->RemoveAllListeners();
  EXPECT_EQ(button->onClick()->GetListenerCount(), 0);
}

TEST(Controls, TransitionsShowHoverPressAndDisable) {
  PointerScene s;
  GameObject* go = s.Box("b", {200, 200}, {100, 50}, nullptr, false);
  auto* button = go->AddComponent<Button>();
  Image* img = go->GetComponent<Image>();
  img->SetColor({1, 0.5f, 0, 1});
  ColorBlock c = button->colors();
  s.Mouse({200, 200});
  EXPECT_EQ(img->tint(), c.highlightedColor);
  s.Press({200, 200});
  EXPECT_EQ(img->tint(), c.pressedColor);
  // The tint multiplies the drawn colour; the image keeps its own.
  EXPECT_EQ(img->color(), (Color{1, 0.5f, 0, 1}));
  bool drawnTinted = false;  // orange × the pressed grey 0.78: (199, 99 or 100, 0)
  // The draw list holds colours as bytes: 1 × 0.78 × 255 is 198.9 and gives 199, while half of it
  // lies near 99.5, so both neighbours are accepted. One matching vertex in any batch is enough.
  for (const auto& canvas : UIFrame::Current()->drawList().canvases)
    for (const auto& batch : canvas.batches)
      for (const auto& v : batch.vertices)
        drawnTinted = drawnTinted || (v.color.r == 199 && v.color.g >= 99 && v.color.g <= 100 && v.color.b == 0);
  EXPECT_TRUE(drawnTinted);
  // Leaving with the button still held drops the pressed tint at once; the release only follows
  // below.
  s.Mouse({600, 500});
  EXPECT_EQ(img->tint(), c.normalColor);
  s.Release({600, 500});
  button->SetTransition(Selectable::Transition::Animation);
  s.Mouse({200, 200});
  EXPECT_EQ(button->lastTrigger(), "Highlighted");
  button->SetInteractable(false);
  EXPECT_EQ(button->lastTrigger(), "Disabled");
}

TEST(Controls, TogglesFlipOnClickAndAGroupKeepsOneOn) {
  PointerScene s;
  auto* group = s.canvasObject->AddComponent<ToggleGroup>();
  std::vector<std::string> changes;
  auto make = [&](const char* name, Vector2 at, bool on) {
    auto* t = s.Box(name, at, {50, 50}, nullptr, false)->AddComponent<Toggle>();
    // The starting state is set silently and the listener is added last, so the setup leaves
    // nothing in changes.
    t->SetIsOnWithoutNotify(on);
    t->SetGroup(group);
    t->onValueChanged()->AddListener([&changes, name](bool v) { changes.push_back(std::string(name) + (v ? "+" : "-")); });
    return t;
  };
  Toggle* a = make("a", {100, 100}, true);
  Toggle* b = make("b", {300, 100}, false);
  s.Click({300, 100});
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  s.te.Step(30);
  s.Click({300, 100});  // the only one on stays on: no switching off
  EXPECT_TRUE(b->isOn());
  // The group switches the old toggle off before the new one reports, and the refused click on b
  // adds nothing.
  EXPECT_EQ(changes, (std::vector<std::string>{"a-", "b+"}));
  group->allowSwitchOff = true;
  s.te.Step(30);
  s.Click({300, 100});
  EXPECT_FALSE(group->AnyTogglesOn());
  b->SetIsOn(false);  // no change: no event
  EXPECT_EQ(changes.size(), 3u);
}

TEST(Controls, SliderValuesClampRoundAndReportOnlyRealChanges) {
  PointerScene s;
  GameObject* go = s.Box("slider", {400, 300}, {200, 20}, nullptr, false);
  auto* slider = go->AddComponent<Slider>();
  std::vector<float> seen;
  slider->onValueChanged()->AddListener([&](float v) { seen.push_back(v); });
  // The value is still 0 here and stays within the new range, so no event is reported.
  slider->SetMaxValue(10);
  slider->SetValue(4.4f);
  slider->SetValue(4.4f);  // same: silent
  slider->SetWholeNumbers(true);  // 4.4 → 4
  slider->SetValue(4.2f);         // rounds to 4: silent
  slider->SetValue(25);           // clamped to 10
  slider->SetValue(30);           // still 10: silent
  EXPECT_EQ(seen, (std::vector<float>{4.4f, 4, 10}));
  // Pressing at three quarters of the bar sets 7.5 → 8 (whole numbers); dragging follows at once.
  s.Press({450, 300});
  EXPECT_EQ(slider->value(), 8);
  // The bar runs from x = 300 to 500, so 301 is 0.005 of the way: 0.05 of 10, which rounds to 0.
  s.Mouse({301, 300});
  EXPECT_EQ(slider->value(), 0);
  s.Release({301, 300});
  // Taken from the rounded value, not from the pointer, which would give 0.005.
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0);
}

TEST(Controls, DropdownOptionsAndValue) {
  PointerScene s;
  auto* dd = s.Box("dd", {400, 300}, {200, 40}, nullptr, false)->AddComponent<Dropdown>();
  std::vector<int> seen;
  dd->onValueChanged()->AddListener([&](int v) { seen.push_back(v); });
  dd->SetValue(2);  // no options: stays 0
  dd->AddOptions({"low", "mid", "high"});
  dd->SetValue(2);
  dd->SetValue(9);  // clamped: still 2
  EXPECT_EQ(dd->GetOptionText(dd->value()), "high");
  EXPECT_EQ(dd->GetOptionText(5), "");
  dd->ClearOptions();
  EXPECT_EQ(dd->value(), 0);
  // ClearOptions took the value from 2 to 0 without an event.
  EXPECT_EQ(seen, (std::vector<int>{2}));
  s.Click({400, 300});
  // It opens even with its options cleared and no listTemplate set.
  EXPECT_TRUE(dd->isExpanded());
}

TEST(Controls, DropdownBuildsARowPerOptionFromItsTemplateAndAClickedRowChooses) {
  InstallClasses<Image, Toggle, Text, VerticalLayoutGroup>();  // rows are copies
  PointerScene s;
  auto* dd = s.Box("dd", {400, 500}, {200, 40}, nullptr, false)->AddComponent<Dropdown>();
  GameObject* list = s.Box("list", {400, 300}, {200, 300}, nullptr, false);
  auto* column = list->AddComponent<VerticalLayoutGroup>();
  // With neither stretching nor sizing from the column, each row keeps its own height of 40.
  column->SetChildForceExpandHeight(false);
  column->SetChildControlHeight(false);
  GameObject* item = s.Box("Item", {400, 300}, {200, 40}, list, false);
  item->AddComponent<Toggle>();
  GameObject* label = GameObject::Create("Item Label", true);
  label->transform()->SetParent(item->transform(), false);
  label->rectTransform()->SetSizeDelta({150, 30});
  // Each row is a copy of item, and the copy of this label is what receives the option's text.
  dd->itemText = label->AddComponent<Text>();
  dd->listTemplate = list;
  list->SetActive(false);
  dd->AddOptions({"low", "mid", "high"});
  dd->SetValue(1);
  // Listening starts after SetValue(1), so only choices made by clicks are recorded.
  std::vector<int> seen;
  dd->onValueChanged()->AddListener([&](int v) { seen.push_back(v); });

  s.Click({400, 500});
  ASSERT_TRUE(dd->isExpanded());
  ASSERT_EQ(dd->rows().size(), 3u);
  EXPECT_FALSE(item->activeSelf());  // the row template stays hidden
  const char* names[] = {"Item 0: low", "Item 1: mid", "Item 2: high"};
  for (int i = 0; i < 3; ++i) {
    Toggle* row = dd->rows()[static_cast<size_t>(i)].get();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->gameObject()->name(), names[i]);
    EXPECT_EQ(row->isOn(), i == 1);
    EXPECT_EQ(row->gameObject()->GetComponentInChildren<Text>()->text(), dd->GetOptionText(i));
  }
  s.te.Step();  // laid out in a column
  GameObject* low = dd->rows()[0]->gameObject();
  // Screen y grows upwards, so the first option is the one on top.
  EXPECT_GT(PointerScene::ScreenCentreOf(low).y, PointerScene::ScreenCentreOf(dd->rows()[1]->gameObject()).y);
  s.Click(PointerScene::ScreenCentreOf(low));
  EXPECT_EQ(dd->value(), 0);
  EXPECT_EQ(seen, (std::vector<int>{0}));
  EXPECT_FALSE(dd->isExpanded());
  EXPECT_FALSE(list->activeSelf());
  EXPECT_TRUE(dd->rows().empty());
  // rows() is already empty, but the row objects are counted only after another frame, by which
  // time they must be gone.
  s.te.Step();
  EXPECT_EQ(list->transform()->childCount(), 1);  // the rows are gone, the template stays

  // Choosing the chosen option again closes the list without an event.
  s.Click({400, 500});
  ASSERT_EQ(dd->rows().size(), 3u);
  EXPECT_TRUE(dd->rows()[0]->isOn());
  s.te.Step();
  // This row's toggle is already on, so a plain click would switch it off; here it must count as a
  // choice all the same.
  s.Click(PointerScene::ScreenCentreOf(dd->rows()[0]->gameObject()));
  EXPECT_EQ(dd->value(), 0);
  EXPECT_EQ(seen, (std::vector<int>{0}));
  EXPECT_FALSE(dd->isExpanded());
}

TEST(Controls, InputFieldTakesTypedTextUpToItsLimitAndEndsTheEditOnReturn) {
  PointerScene s;
  auto* field = s.Box("name", {400, 300}, {200, 40}, nullptr, false)->AddComponent<InputField>();
  field->SetCharacterLimit(4);
  std::vector<std::string> ends;
  field->onEndEdit()->AddListener([&](std::string t) { ends.push_back(t); });
  Input& in = s.te.engine().input();
  // Text fed without focus is dropped for good: if it turned up after the click, the field would
  // hold "néné" below.
  in.FeedText("né");
  s.te.Step();
  EXPECT_EQ(field->text(), "");  // not focused yet
  s.Click({400, 300});
  in.FeedText("néige!");
  s.te.Step();
  EXPECT_EQ(field->text(), "néig");  // four code points
  // Backspace takes one code point, the g. Its release is fed together with Return, so the key is
  // no longer down in that frame.
  in.FeedKey(KeyCode::Backspace, true);
  s.te.Step();
  in.FeedKey(KeyCode::Backspace, false);
  in.FeedKey(KeyCode::Return, true);
  s.te.Step();
  EXPECT_EQ(field->text(), "néi");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"néi"}));
}

TEST(Controls, AScrollViewDragsItsContentWithinTheViewportAndGlides) {
  PointerScene s;
  // The view spans y 200 to 400 and the content −200 to 400, which leaves 400 px to scroll.
  GameObject* view = s.Box("view", {400, 300}, {200, 200}, nullptr, false);
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = s.Box("content", {400, 100}, {200, 600}, view, false);  // top edges aligned
  scroll->content = content->rectTransform();
  scroll->horizontal = false;
  s.te.Step();
  Vector2 start = content->rectTransform()->anchoredPosition();
  s.Mouse({400, 300});
  s.Press({400, 300});
  // Up by 80 px and right by 20 in all: with horizontal off, only y may follow.
  s.Mouse({420, 340});
  s.Mouse({420, 380});
  Vector2 moved = content->rectTransform()->anchoredPosition();
  EXPECT_EQ(moved.x, start.x);
  EXPECT_GT(moved.y, start.y);
  s.Release({420, 380});
  s.te.Step(10);
  EXPECT_GT(content->rectTransform()->anchoredPosition().y, moved.y);  // inertia
  // Dragging far down cannot pull the content's top below the viewport's top.
  s.Press({400, 300});
  s.Mouse({400, 100});
  s.Mouse({400, -500});
  s.Release({400, -500});
  // 800 px down is far more than the content had moved up, so it stops at its starting position.
  EXPECT_NEAR(content->rectTransform()->anchoredPosition().y, start.y, 1e-3);
}

TEST(Controls, TweensStepToTheirTargetAndDieWithIt) {
  PointerScene s;
  GameObject* host = GameObject::Create("host");
  // The slider only gives the tween an owner to die with; the values go to steps.
  auto* c = host->AddComponent<Slider>();
  std::vector<float> steps;
  bool completed = false;
  Tween::Float(*c, 0, 10, 0.1f, [&](float v) { steps.push_back(v); }, [&] { completed = true; });
  s.te.Step(10);
  ASSERT_TRUE(completed);
  EXPECT_EQ(steps.front(), 0);
  EXPECT_EQ(steps.back(), 10);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i], steps[i - 1]);
  steps.clear();
  completed = false;
  Tween::Float(*c, 0, 1, 1, [&](float v) { steps.push_back(v); }, [&] { completed = true; });
  s.te.Step(2);
  Object::Destroy(host);  // at the end of the next frame
  s.te.Step(5);
  EXPECT_FALSE(completed);
  EXPECT_EQ(steps.size(), 4u);  // the start, two frames, and the frame the destroy ends
  EXPECT_LT(steps.back(), 1);
}
