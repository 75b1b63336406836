// The kit's pointer components driven by injected input: long clicks, drag callbacks, the
// quadrilateral hit area, the idle timer, the mouse watcher, drag arbitration, the edge swipe, taps
// on models and the tap ripple.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Collider.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "startup/HostClasses.h"
#include "tests/engine/input/PointerTestScene.h"
#include "ui/layout/DragHandler.h"
#include "ui/layout/EDDragHandler.h"
#include "ui/layout/GestureRecognizer.h"
#include "ui/layout/ModelClickHandler.h"
#include "ui/layout/MouseEffect.h"
#include "ui/layout/InputBlockCD.h"
#include "ui/layout/PointerHandler.h"
#include "ui/layout/TGUICHittest.h"

using namespace engine;
using inputtest::PointerScene;
using redoubt::DragHandler;
using redoubt::PointerHandler;
using redoubt::TGUICHittest;

// At 60 frames a second the holds last about 0.1, 0.3 and 0.5 s. The expected lists place the
// first repeat between 0.1 and 0.3 s and the second between 0.3 and 0.5 s. A release before the
// first repeat reports 0; leaving the object that early reports nothing, not even a cancel, unless
// useGlobalMouseUp is set.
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
      // Well outside the box around (200, 200), so the pointer leaves it before the button goes
      // up.
      s.Mouse({600, 500});
      s.Release({600, 500});
    } else {
      s.Release({200, 200});
    }
    // Time for a repeat that wrongly outlives the release to show up in `got`.
    s.te.Step(20);
    EXPECT_EQ(got, c.expected);
    EXPECT_FALSE(h->isClickDown);
  }
}

// The table above shows that 30 held frames bring repeats 1 and 2; here none may arrive, because
// the long click is cancelled right after the press. The plain callbacks are not affected, and up
// comes before click.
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
  // Without the threshold, a move of 2 pixels is enough to begin a drag.
  d->useDragThreshold = false;
  s.Press({200, 200});
  s.Mouse({202, 200});
  // Released over the same object, so without the swallowing this would add a click. The single
  // "click" in the expected list belongs to the separate one half a second later.
  s.Release({202, 200});
  s.te.Step(30);
  s.Click({202, 200});
  EXPECT_EQ(got, (std::vector<std::string>{"begin", "drag (2.0, 0.0)", "click"}));
}

// The rect reaches 200 units from its centre, the default quadrilateral 100. So (99, 99) is
// inside, (100, 0) lies on an edge and counts as outside, and (150, 0) is in the rect but not in
// the area.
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
    // Raycast takes screen coordinates, and the quad's centre is at (400, 300) on the screen,
    // hence the shift.
    EXPECT_EQ(q->Raycast(c.local + Vector2{400, 300}, nullptr), c.hit) << ToString(c.local);
  }
  // As the graphic's own filter: a press inside its rect but outside the square goes through.
  s.Box("under", {400, 300}, {400, 400});
  // The quad must lie on top of "under", or the second press would not reach it. Relative to its
  // centre the presses are at (150, 0), outside the area, and (50, 0), inside.
  go->transform()->SetAsLastSibling();
  s.te.Step();
  s.Press({550, 300});
  EXPECT_EQ(s.system->PointerData(-1)->pointerCurrentRaycast.gameObject->name(), "under");
  s.Release({550, 300});
  s.Press({450, 300});
  EXPECT_EQ(s.system->PointerData(-1)->pointerCurrentRaycast.gameObject->name(), "quad");
}

// The wait of 0.5 s is 30 frames. More than 50 pass before the first check, so a count of 0 shows
// that the press in between restarted it.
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
  // Now more than 30 frames after the press, so the wait has run out.
  s.te.Step(10);
  EXPECT_EQ(fired, 1);
  cd->stopCD();
  // Twice the wait passes after stopCD without another call.
  s.te.Step(60);
  EXPECT_EQ(fired, 1);
}

TEST(MouseWatcher, ReportsEveryHeldFrameAndOneIdleCallbackAfterTheLastPress) {
  PointerScene s;  // 60 frames a second
  auto* watch = GameObject::Create("watch")->AddComponent<redoubt::MouseEvent>();
  int held = 0, idle = 0;
  watch->SetOnMouseDown([&] { ++held; });
  watch->SetUnclickCallback([&] { ++idle; });
  // One second, 60 frames. Counted from enabling, the wait would end well before the first idle
  // check, so that check depends on the press restarting it.
  watch->unclickTime = 1;
  watch->isUnclickWait = true;
  s.te.Step(30);  // half a second since it was enabled
  s.Press({1, 1});  // restarts the wait
  s.te.Step(4);
  s.Release({1, 1});
  EXPECT_EQ(held, 5);  // the press frame and four held frames; not the release frame
  s.te.Step(54);  // 0.98 s after the press
  EXPECT_EQ(idle, 0);
  // These four frames carry the time since the press past one second.
  s.te.Step(4);
  EXPECT_EQ(idle, 1);
  s.Press({1, 1});
  s.Release({1, 1});
  // Two seconds, twice the wait, so a callback that was still set would have fired again.
  s.te.Step(120);
  EXPECT_EQ(idle, 1);  // once: the callback is spent
  EXPECT_EQ(held, 6);
}

// The template is scaled by 3 and turned by 45 degrees so that the checks can tell a reset copy
// from one that kept its transform.
TEST(TapRipple, ShowsACopyAtEveryPressAndReturnsItAfterHalfASecondEvenWhenDisabled) {
  redoubt::InstallClassLists();  // ripples are copies
  PointerScene s;
  GameObject* ripple = s.Box("ripple", {400, 300}, {50, 50}, nullptr, false);
  ripple->transform()->SetLocalScale({3, 3, 3});
  ripple->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 45));
  ripple->SetActive(false);
  auto* effect = s.Box("effects", {400, 300}, {800, 600}, nullptr, false)->AddComponent<redoubt::MouseEffect>();
  effect->follow = ripple;
  s.te.Step();
  // Collects the copies on show among the canvas's children. The template shares their name and is
  // left out; copies that are inactive do not count.
  auto shown = [&] {
    std::vector<GameObject*> out;
    for (Transform* t : s.canvasObject->transform()->children())
      if (t->gameObject()->name() == "ripple" && t->gameObject() != ripple && t->gameObject()->activeSelf())
        out.push_back(t->gameObject());
    return out;
  };
  s.Press({100, 100});
  s.Release({100, 100});
  ASSERT_EQ(shown().size(), 1u);
  GameObject* first = shown()[0];
  // The press relative to the canvas centre: (100, 100) - (400, 300) = (-300, -200).
  EXPECT_EQ(first->rectTransform()->anchoredPosition(), (Vector2{-300, -200}));  // canvas space
  EXPECT_EQ(first->transform()->localScale(), Vector3::one());
  EXPECT_EQ(first->transform()->localRotation(), Quaternion::identity());
  s.te.Step(10);
  s.Press({700, 500});
  s.Release({700, 500});
  // The first copy is still showing, so the pool has to create a second.
  EXPECT_EQ(shown().size(), 2u);
  EXPECT_EQ(effect->pool().createdCount(), 2u);
  s.te.Step(20);  // 0.5 s after the first press
  // The second copy is only about 20 frames old and stays.
  EXPECT_EQ(shown().size(), 1u);
  EXPECT_EQ(effect->pool().idleCount(), 1u);

  // Disabled while the second copy is still on show; it must go back to the pool all the same.
  effect->SetEnabled(false);
  s.te.Step(30);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(effect->pool().idleCount(), 2u);
  s.Press({100, 100});  // a disabled effect shows nothing
  s.Release({100, 100});
  EXPECT_TRUE(shown().empty());
  effect->SetEnabled(true);
  s.Press({200, 200});
  s.Release({200, 200});
  EXPECT_EQ(shown().size(), 1u);
  // Both copies were idle by then, so the press takes one of them and the count of created ones
  // stays at 2.
  EXPECT_EQ(effect->pool().createdCount(), 2u);  // reused
}

// Handler and scroll list compete for the same drag. The item is asked at the start with the
// drag's direction and takes it by calling AcceptDrag; otherwise the list scrolls.
TEST(DragArbitration, AnItemThatDoesNotAcceptAVerticalDragLetsTheListScroll) {
  PointerScene s;
  GameObject* list = s.Box("list", {400, 300}, {300, 300}, nullptr, false);
  list->AddComponent<redoubt::EDDragReceiver>();
  auto* scroll = list->AddComponent<engine::ScrollRect>();
  // 600 units high in a list of 300, with both top edges at 450, which leaves 300 units to scroll.
  GameObject* content = s.Box("content", {400, 150}, {300, 600}, list, false);
  scroll->content = content->rectTransform();
  // With inertia the list could go on moving after the first release, and comparing with y1 below
  // would prove nothing.
  scroll->inertia = false;
  GameObject* item = s.Box("item", {400, 300}, {280, 60}, content, false);
  auto* h = item->AddComponent<redoubt::EDDragHandler>();
  std::vector<std::string> got;
  h->SetOnBeginDrag([&](std::shared_ptr<PointerEventData>, Vector2 dir) {
    // The first drag goes straight up and is passed on. The second moves 30 across and 2 up, so
    // the item accepts it.
    if (std::fabs(dir.x) > std::fabs(dir.y)) h->AcceptDrag();
    got.push_back(std::fabs(dir.x) > std::fabs(dir.y) ? "item takes" : "item passes");
  });
  h->SetOnDrag([&](std::shared_ptr<PointerEventData>) { got.push_back("item drags"); });
  s.te.Step();
  // The test never sets the receiver: the handler has found the one on the list, two levels up.
  EXPECT_EQ(h->receiver.get(), list->GetComponent<redoubt::EDDragReceiver>());
  float y0 = content->rectTransform()->anchoredPosition().y;
  s.Press({400, 300});
  s.Mouse({400, 320});
  s.Mouse({400, 360});
  s.Release({400, 360});
  EXPECT_GT(content->rectTransform()->anchoredPosition().y, y0);  // the list scrolled
  float y1 = content->rectTransform()->anchoredPosition().y;
  s.Press({400, 340});  // the item moved up with the list
  s.Mouse({430, 342});
  s.Release({430, 342});
  EXPECT_EQ(content->rectTransform()->anchoredPosition().y, y1);  // the item took this one
  // The passed drag brings no "item drags", although the pointer moved twice in it.
  EXPECT_EQ(got, (std::vector<std::string>{"item passes", "item takes", "item drags"}));
}

TEST(EdgeSwipe, GrabsOnlyNearTheLeftEdgeFollowsTheFingerInCanvasUnitsAndClosesOnAFlick) {
  struct Case {
    const char* name;
    float pressX;       // screen pixels
    float dragTo;       // screen pixels, in steps of 10
    float releaseStep;  // how far the pointer moves in the release frame
    bool closes;
    bool checkFollow;  // the view stays under the finger while it drags
  };
  // The second and fourth cases pull equally far, 270 pixels or 135 of 750 units, and differ in
  // the release frame alone: 2 pixels slide back, 20 close. The third pulls 970 pixels, 485 units,
  // past the half at 375. The first starts at pixel 300, too far from the edge to be taken.
  const std::vector<Case> cases = {
      {"starting at 20 % of the width is ignored", 0.2f * 1500, 0.2f * 1500 + 300, 10, false, false},
      {"a slow short pull slides back", 30, 300, 2, false, true},
      {"past half way closes", 30, 1000, 2, true, false},
      {"a quick flick closes even short of half way", 30, 300, 20, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerScene s;
    Screen::SetSize(1500, 600);  // twice the 750-unit design width
    s.te.Step();
    auto* scaler = s.canvasObject->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleWithScreenSize;
    scaler->referenceResolution = {750, 300};
    s.te.Step();
    // 1500 / 750 and 600 / 300 both give 2. The unit conversions below rest on this factor, so the
    // case stops if it is wrong.
    ASSERT_FLOAT_EQ(s.canvas->scaleFactor(), 2);
    GameObject* back = GameObject::Create("back", true);
    back->transform()->SetParent(s.canvasObject->transform(), false);
    GameObject* view = GameObject::Create("view", true);
    view->transform()->SetParent(s.canvasObject->transform(), false);
    view->rectTransform()->SetSizeDelta({750, 300});
    view->AddComponent<Image>();
    auto* g = view->AddComponent<redoubt::GestureRecognizer>();
    g->backRt = back->rectTransform();
    bool closed = false;
    g->SetViewDisappear([&] { closed = true; });
    s.te.Step();
    s.Press({c.pressX, 300});
    float x = c.pressX;
    while (x + 10 <= c.dragTo) s.Mouse({x += 10, 300});
    // Under the finger: 2 screen pixels are one canvas unit.
    if (c.checkFollow) {
      EXPECT_NEAR(view->rectTransform()->anchoredPosition().x, (x - c.pressX) / 2, 0.01);
    }
    s.Release({x + c.releaseStep, 300});
    // One second for the view to finish sliding to either end.
    s.te.Step(60);
    EXPECT_EQ(closed, c.closes);
    // A closed view ends one design width to the right, a kept one back at 0.
    float expected = c.closes ? 750 : 0;
    EXPECT_NEAR(view->transform()->localPosition().x, expected, 0.01);
    // The view behind moves at a quarter of the speed: it rests at -187.5 while the front one is
    // at 0 and reaches 0 when that is at 750. In the ignored case it is not moved at all.
    EXPECT_NEAR(back->rectTransform()->anchoredPosition().x, c.pressX < 300 ? -750 * 0.25f + expected * 0.25f : 0, 0.01);
  }
}

// The ball spans z 2 to 8 and the crate -1 to 1, so from the camera at -10 the crate hides the
// ball at the screen centre until it is destroyed.
TEST(ModelTaps, AHitCountsOnlyAwayFromUiAndForASingleFreshTap) {
  PointerScene s;
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->transform()->SetLocalPosition({0, 0, -10});
  camGo->AddComponent<Camera>();
  auto* taps = camGo->AddComponent<redoubt::ModelClickHandler>();
  GameObject* box = GameObject::Create("crate");
  box->AddComponent<engine::BoxCollider>()->size = {2, 2, 2};
  GameObject* ball = GameObject::Create("ball");
  ball->transform()->SetLocalPosition({0, 0, 5});
  ball->AddComponent<engine::SphereCollider>()->radius = 3;  // behind the crate
  std::vector<std::string> got;
  taps->SetOnClick([&](GameObject* o) { got.push_back(o->name()); });
  s.te.Step();
  s.Click({400, 300});  // the screen centre: the crate is in front
  s.Click({700, 550});  // nothing there
  Object::DestroyImmediate(box);
  GameObject* hud = s.Box("hud", {400, 300}, {100, 100});  // UI over the ball
  // Half a second apart from the clicks before it, as a quick second tap does not count.
  s.te.Step(30);
  // The ball is right behind this point, so a second "ball" in the list would mean that the click
  // went through the UI.
  s.Click({400, 300});
  Object::DestroyImmediate(hud);
  s.te.Step(30);
  Input& in = s.te.engine().input();
  // Began and Ended are fed in separate frames, so the engine sees the finger down for one step
  // before it lifts.
  auto tap = [&](int finger) {
    in.FeedTouch(finger, TouchPhase::Began, {400, 300});
    s.te.Step();
    in.FeedTouch(finger, TouchPhase::Ended, {400, 300});
    s.te.Step();
  };
  tap(1);  // a single tap: the ball
  tap(1);  // its second tap (tap count 2): not a model tap
  EXPECT_EQ(got, (std::vector<std::string>{"crate", "ball"}));
}
