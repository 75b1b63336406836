// The kit's pointer components driven by injected input: long clicks, drag callbacks, the
// quadrilateral hit area and the idle timer.
#include <gtest/gtest.h>

#include "engine/ui/Selectable.h"
#include "tests/engine/input/PointerTestScene.h"
#include "ui/layout/DragHandler.h"
#include "ui/layout/InputBlockCD.h"
#include "ui/layout/PointerHandler.h"
#include "ui/layout/TGUICHittest.h"

using namespace engine;
using inputtest::PointerScene;
using redoubt::DragHandler;
using redoubt::PointerHandler;
using redoubt::TGUICHittest;

TEST(LongClick, PressesHoldsAndExitsRaiseTheRightEvents) {
  struct Case {
    const char* name;
    bool global;
    int holdFrames;  // at 60 frames a second
    bool exitInstead;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a short press", false, 6, false, {"0", "cancel"}},
      {"held half a second", false, 30, false, {"1", "2", "cancel"}},
      {"exit after a repeat", false, 18, true, {"1", "cancel"}},
      {"exit before a repeat", false, 6, true, {}},
      {"a global release anywhere", true, 6, true, {"0", "cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerScene s;
    GameObject* go = s.Box("held", {200, 200}, {100, 100}, nullptr, false);
    auto* button = go->AddComponent<Button>();
    auto* h = go->AddComponent<PointerHandler>();
    h->longClickButton = button;
    h->useGlobalMouseUp = c.global;
    std::vector<std::string> got;
    h->onLongClick()->AddListener([&](int n) { got.push_back(std::to_string(n)); });
    h->onLongClickCancel()->AddListener([&] { got.push_back("cancel"); });
    s.Mouse({200, 200});
    s.Press({200, 200});
    s.te.Step(c.holdFrames);
    if (c.exitInstead) {
      s.Mouse({600, 500});
      s.Release({600, 500});
    } else {
      s.Release({200, 200});
    }
    s.te.Step(20);
    EXPECT_EQ(got, c.expected);
    EXPECT_FALSE(h->isClickDown);
  }
}

TEST(LongClick, CallbacksGetTheObjectAndCancelStopsTheRepeats) {
  PointerScene s;
  GameObject* go = s.Box("held", {200, 200}, {100, 100}, nullptr, false);
  auto* h = go->AddComponent<PointerHandler>();
  h->longClickButton = go->AddComponent<Button>();
  std::vector<std::string> got;
  h->SetOnPointerUp([&](GameObject* o) { got.push_back("up " + o->name()); });
  h->SetOnPointerDown([&](Vector3 p) { got.push_back("down " + ToString(p)); });
  h->SetOnPointerClick([&] { got.push_back("click"); });
  h->onLongClick()->AddListener([&](int n) { got.push_back(std::to_string(n)); });
  s.Press({200, 200});
  h->CancelLongClick();
  s.te.Step(30);
  s.Release({200, 200});
  EXPECT_EQ(got, (std::vector<std::string>{"down (200.0, 200.0, 0.0)", "up held", "click"}));
}

TEST(DragCallbacks, AClickAfterADragIsSwallowedAndTheThresholdIsTheComponents) {
  PointerScene s;
  auto* d = s.Box("drag", {200, 200}, {100, 100}, nullptr, false)->AddComponent<DragHandler>();
  std::vector<std::string> got;
  d->SetOnBeginDrag([&](std::shared_ptr<PointerEventData>) { got.push_back("begin"); });
  d->SetOnDrag([&](std::shared_ptr<PointerEventData> e) { got.push_back("drag " + ToString(e->delta)); });
  d->SetOnClick([&] { got.push_back("click"); });
  d->useDragThreshold = false;
  s.Press({200, 200});
  s.Mouse({202, 200});
  s.Release({202, 200});
  s.te.Step(30);
  s.Click({202, 200});
  EXPECT_EQ(got, (std::vector<std::string>{"begin", "drag (2.0, 0.0)", "click"}));
}

TEST(QuadHitArea, HitsOnlyStrictlyInsideItsFourEdges) {
  PointerScene s;
  GameObject* go = GameObject::Create("quad", true);
  go->transform()->SetParent(s.canvasObject->transform(), false);
  go->rectTransform()->SetSizeDelta({400, 400});
  auto* q = go->AddComponent<TGUICHittest>();
  struct Case {
    Vector2 local;
    bool hit;
  };
  for (const Case& c : {Case{{0, 0}, true}, Case{{100, 0}, false}, Case{{99, 99}, true}, Case{{-100, -100}, false},
                        Case{{150, 0}, false}}) {
    EXPECT_EQ(q->Contains(c.local), c.hit) << ToString(c.local);
    EXPECT_EQ(q->Raycast(c.local + Vector2{400, 300}, nullptr), c.hit) << ToString(c.local);
  }
  // As the graphic's own filter: a press inside its rect but outside the square goes through.
  s.Box("under", {400, 300}, {400, 400});
  go->transform()->SetAsLastSibling();
  s.te.Step();
  s.Press({550, 300});
  EXPECT_EQ(s.system->PointerData(-1)->pointerCurrentRaycast.gameObject->name(), "under");
  s.Release({550, 300});
  s.Press({450, 300});
  EXPECT_EQ(s.system->PointerData(-1)->pointerCurrentRaycast.gameObject->name(), "quad");
}

TEST(IdleTimer, FiresAfterItsTimeWithoutPressesAndPressesRestartIt) {
  PointerScene s;
  auto* cd = GameObject::Create("cd")->AddComponent<redoubt::InputBlockCD>();
  int fired = 0;
  cd->SetBlockDown([&] { ++fired; });
  cd->blockCD = 0.5f;
  cd->startCD();
  s.te.Step(25);
  s.Press({1, 1});
  s.Release({1, 1});
  s.te.Step(25);
  EXPECT_EQ(fired, 0);
  s.te.Step(10);
  EXPECT_EQ(fired, 1);
  cd->stopCD();
  s.te.Step(60);
  EXPECT_EQ(fired, 1);
}
