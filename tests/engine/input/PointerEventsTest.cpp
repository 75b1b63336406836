// Pointer sequences fed frame by frame, and the events they produce, in order, on the right objects.
#include <gtest/gtest.h>

#include "engine/input/GraphicRaycast.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/engine/input/PointerTestScene.h"

using namespace engine;
using inputtest::EventLog;
using inputtest::PointerScene;
using Log = std::vector<std::string>;

namespace {
// The list drags; the item on it only takes presses and clicks.
struct PressOnly : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
  REDOUBT_HOST_CLASS(PressOnly, Component)
 public:
  // Set by the test right after AddComponent and used unchecked, so it must point to a log before
  // the first press. Sharing the scene's log keeps these entries in order with those of the list.
  Log* log = nullptr;
  void OnPointerDown(PointerEventData&) override { log->push_back("item:down"); }
  void OnPointerUp(PointerEventData&) override { log->push_back("item:up"); }
  void OnPointerClick(PointerEventData&) override { log->push_back("item:click"); }
};

// Refuses every point left of x = 400, whatever the camera: 300 fails, 400 and 500 pass.
struct RefuseLeftHalf : Component, ICanvasRaycastFilter {
  REDOUBT_HOST_CLASS(RefuseLeftHalf, Component)
 public:
  bool IsRaycastLocationValid(Vector2 p, Camera*) override { return p.x >= 400; }
};
}  // namespace


TEST(PointerEvents, PressAndReleaseGiveEnterDownUpClickAndExitWhenLeaving) {
  PointerScene s;
  s.Box("button", {200, 200}, {100, 50});
  s.Mouse({200, 200});
  s.Press({200, 200});
  s.Release({200, 200});
  s.Mouse({600, 500});
  // The potential entry follows the press itself, before any movement. Leaving is what sends the
  // exit; the release alone keeps the hover.
  EXPECT_EQ(s.Take(), (Log{"button:enter", "button:down", "button:potential", "button:up", "button:click", "button:exit"}));
}

TEST(PointerEvents, ReleaseElsewhereGivesNoClickAndAQuickSecondClickCountsTwo) {
  PointerScene s;
  GameObject* a = s.Box("a", {200, 200}, {100, 50});
  s.Box("b", {600, 200}, {100, 50});
  s.Mouse({200, 200});
  s.Press({200, 200});
  // The release lands on b, so a gets its up without a click, and b is only entered: it never saw
  // the press.
  s.Release({600, 200});
  EXPECT_EQ(s.Take(), (Log{"a:enter", "a:down", "a:potential", "a:up", "a:exit", "b:enter"}));
  s.te.Step(30);  // the failed press counted too; let its time pass
  s.Click({200, 200});
  s.Click({200, 200});  // within 0.3 s of the first
  EXPECT_EQ(a->GetComponent<EventLog>()->lastClickCount, 2);
  s.te.Step(30);  // half a second later the count starts again
  s.Click({200, 200});
  EXPECT_EQ(a->GetComponent<EventLog>()->lastClickCount, 1);
}

// Drags: the threshold, the per-event switch, and the order at release.
TEST(PointerEvents, DragBeginsPastTheThresholdAndReleaseGivesUpClickThenEndDrag) {
  struct Case {
    const char* name;
    bool threshold;
    std::vector<Vector2> moves;  // after the press at (200, 200)
    Log expected;                // after the press's own events
  };
  // The distance is measured from the press at 200, not from move to move: 209 is 9 px away and
  // starts nothing, while 212 is only 7 px past 205 but 12 from the press and starts the drag. The
  // begin and the first drag come from the same move; a later move adds one more drag. Without the
  // threshold one pixel is enough, yet standing still is no drag. A box that takes both the press
  // and the drag still gets its click.
  const std::vector<Case> cases = {
      {"under the threshold", true, {{205, 200}, {209, 200}}, {"box:up", "box:click"}},
      {"past it", true, {{205, 200}, {212, 200}, {214, 200}}, {"box:begin", "box:drag", "box:drag", "box:up", "box:click", "box:end"}},
      {"threshold off", false, {{201, 200}}, {"box:begin", "box:drag", "box:up", "box:click", "box:end"}},
      {"no movement", false, {{200, 200}}, {"box:up", "box:click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerScene s;
    s.Box("box", {200, 200}, {100, 50})->GetComponent<EventLog>()->dragThreshold = c.threshold;
    s.Mouse({200, 200});
    s.Press({200, 200});
    // Take empties the log, so the check after the release sees only the events of the case.
    EXPECT_EQ(s.Take(), (Log{"box:enter", "box:down", "box:potential"}));
    for (Vector2 m : c.moves) s.Mouse(m);
    s.Release(c.moves.back());
    EXPECT_EQ(s.Take(), c.expected);
  }
}

TEST(PointerEvents, ADragTakenByAParentEndsThePressWithoutAClick) {
  PointerScene s;
  GameObject* list = s.Box("list", {400, 300}, {400, 400});
  GameObject* item = s.Box("item", {400, 300}, {100, 50}, list, false);
  // This component has no drag handlers, so the press goes to the item and the drag to the list
  // above it.
  item->AddComponent<PressOnly>()->log = &s.log;
  s.Mouse({400, 300});
  s.Press({400, 300});
  s.Mouse({400, 330});
  s.Release({400, 330});
  // The parent's drag sends item:up at once, ahead of the first list:drag; the real release then
  // brings neither a second up nor a click, just list:end.
  EXPECT_EQ(s.Take(), (Log{"list:enter", "item:down", "list:potential", "list:begin", "item:up", "list:drag", "list:end"}));
}

TEST(PointerEvents, EventsGoToTheFirstHandlerAboveAndEnterExitStopsAtTheSharedParent) {
  PointerScene s;
  GameObject* panel = s.Box("panel", {400, 300}, {600, 400});
  s.Box("left", {250, 300}, {100, 100}, panel, false);   // no handler: the panel answers
  s.Box("right", {550, 300}, {100, 100}, panel);
  s.Mouse({250, 300});
  s.Mouse({550, 300});  // panel stays hovered
  s.Click({550, 300});
  // No move comes before this click, so the panel's down and potential are logged ahead of
  // right:exit.
  s.Click({250, 300});
  s.Mouse({50, 50});
  EXPECT_EQ(s.Take(), (Log{"panel:enter", "right:enter", "right:down", "right:potential", "right:up", "right:click",
                           "panel:down", "panel:potential", "right:exit", "panel:up", "panel:click", "panel:exit"}));
  EXPECT_EQ(events::CountHandlers<IPointerClickHandler>(*panel), 1);
  // Child 0 is left, which has no handler, so the search climbs to the panel. The count above
  // covers one object alone: right, a child with its own handler, is not included.
  EXPECT_EQ(events::GetEventHandler<IPointerClickHandler>(panel->transform()->GetChild(0)->gameObject()), panel);
}

// Which object a press lands on.
TEST(PointerEvents, RaycastsFindTheTopmostTargetAcrossCanvasesGroupsAndFilters) {
  struct Case {
    const char* name;
    void (*setup)(PointerScene&);
    Vector2 at;
    const char* hit;  // nullptr: none
  };
  // The last case misses by a pixel: a box 100 wide around 400 ends at 450.
  const std::vector<Case> cases = {
      {"later sibling on top", [](PointerScene& s) { s.Box("under", {400, 300}, {200, 200}); s.Box("over", {400, 300}, {50, 50}); },
       {400, 300}, "over"},
      {"a nested canvas with a higher sorting order beats a later sibling",
       [](PointerScene& s) {
         // This box is made first and would lie under later, but its own canvas at order 5 lifts
         // it.
         GameObject* high = s.Box("high", {400, 300}, {50, 50});
         auto* c = high->AddComponent<Canvas>();
         c->SetOverrideSorting(true);
         c->SetSortingOrder(5);
         s.Box("later", {400, 300}, {200, 200});
       },
       {400, 300}, "high"},
      {"a second root canvas with a lower order is under",
       [](PointerScene& s) {
         s.Box("main", {400, 300}, {200, 200});
         GameObject* back = GameObject::Create("Back", true);
         back->AddComponent<Canvas>()->SetSortingOrder(-1);
         s.Box("behind", {400, 300}, {200, 200}, back);
       },
       {400, 300}, "main"},
      {"a group that does not block lets the press through",
       [](PointerScene& s) {
         s.Box("under", {400, 300}, {200, 200});
         s.Box("glass", {400, 300}, {200, 200})->AddComponent<CanvasGroup>()->blocksRaycasts = false;
       },
       {400, 300}, "under"},
      {"a group ignoring its parents blocks again",
       [](PointerScene& s) {
         GameObject* outer = s.Box("outer", {400, 300}, {300, 300}, nullptr, false);
         outer->AddComponent<CanvasGroup>()->blocksRaycasts = false;
         GameObject* inner = s.Box("inner", {400, 300}, {100, 100}, outer);
         auto* g = inner->AddComponent<CanvasGroup>();
         // The inner group is left blocking; cutting it off from outer is what makes it count
         // again.
         g->SetIgnoreParentGroups(true);
       },
       {400, 300}, "inner"},
      {"a filter on an ancestor refuses part of the screen",
       [](PointerScene& s) {
         s.Box("under", {400, 300}, {400, 200});
         GameObject* parent = s.Box("parent", {400, 300}, {400, 200}, nullptr, false);
         // The child does not carry the filter itself; it sits two levels up, past mid. At x = 300
         // the whole branch is refused and the press falls through to under.
         parent->AddComponent<RefuseLeftHalf>();
         GameObject* mid = s.Box("mid", {400, 300}, {400, 200}, parent, false);
         s.Box("child", {400, 300}, {400, 200}, mid);
       },
       {300, 300}, "under"},
      {"the same filter accepts the other half",
       [](PointerScene& s) {
         GameObject* parent = s.Box("parent", {400, 300}, {400, 200}, nullptr, false);
         parent->AddComponent<RefuseLeftHalf>();
         s.Box("child", {400, 300}, {400, 200}, parent);
       },
       {500, 300}, "child"},
      {"an invisible graphic still hits",
       [](PointerScene& s) { s.Box("clear", {400, 300}, {100, 100})->GetComponent<Image>()->SetColor(Color::clear()); },
       {400, 300}, "clear"},
      {"not a raycast target", [](PointerScene& s) { s.Box("deaf", {400, 300}, {100, 100})->GetComponent<Image>()->raycastTarget = false; },
       {400, 300}, nullptr},
      {"outside every rect", [](PointerScene& s) { s.Box("box", {400, 300}, {100, 100}); }, {451, 300}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerScene s;
    c.setup(s);
    s.te.Step();
    s.Press(c.at);
    GameObject* hit = s.system->PointerData(-1)->pointerCurrentRaycast.gameObject.get();
    // A missing hit becomes the word none on both sides, so a failure prints names and no null
    // pointer is read.
    EXPECT_EQ(hit ? hit->name() : std::string("none"), c.hit ? c.hit : "none");
    EXPECT_EQ(s.system->IsPointerOverGameObject(std::nullopt), c.hit != nullptr);
  }
}

// Raycasts keep what they found between calls: every change must show in the very next raycast,
// without a frame in between.
TEST(PointerEvents, EveryChangeShowsInTheNextRaycastWithoutAFrame) {
  struct Case {
    const char* name;
    void (*change)(PointerScene&, GameObject* box);
    // The box covers 350 to 450 by 250 to 350. Turned 45°, it reaches 70.7 px along the axes:
    // (468, 300) is 68 away and hits, while (445, 345) adds up to 45 + 45 = 90, beyond 70.7, and
    // misses. Tilted 60° about x, its half height of 50 shrinks to 25, so y = 320 hits and 340
    // does not.
    Vector2 at;
    const char* hit;  // nullptr: none
  };
  // The object called under lies behind the box and covers 200 to 600 by 100 to 500, so where the
  // box stops counting the raycast finds under instead of nothing. The two moved cases make the
  // same move and check both the new place and the old one.
  const std::vector<Case> cases = {
      {"moved under the pointer", [](PointerScene&, GameObject* b) { b->rectTransform()->SetAnchoredPosition({-200, 0}); },
       {200, 300}, "box"},
      {"moved away", [](PointerScene&, GameObject* b) { b->rectTransform()->SetAnchoredPosition({-200, 0}); }, {400, 300},
       "under"},
      {"no longer a target", [](PointerScene&, GameObject* b) { b->GetComponent<Image>()->raycastTarget = false; }, {400, 300},
       "under"},
      {"its graphic disabled", [](PointerScene&, GameObject* b) { b->GetComponent<Image>()->SetEnabled(false); }, {400, 300},
       "under"},
      {"its graphic destroyed", [](PointerScene&, GameObject* b) { Object::DestroyImmediate(b->GetComponent<Image>()); },
       {400, 300}, "under"},
      {"deactivated", [](PointerScene&, GameObject* b) { b->SetActive(false); }, {400, 300}, "under"},
      {"a refusing filter added", [](PointerScene&, GameObject* b) { b->AddComponent<RefuseLeftHalf>(); }, {350, 300}, "under"},
      {"a group stops blocking",
       [](PointerScene&, GameObject* b) { b->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, {400, 300}, "under"},
      {"turned 45 degrees: a corner of the old square misses",
       [](PointerScene&, GameObject* b) { b->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 45)); }, {445, 345},
       "under"},
      {"turned 45 degrees: the tip of the diamond hits",
       [](PointerScene&, GameObject* b) { b->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 45)); }, {468, 300}, "box"},
      {"tilted out of the canvas's plane",
       [](PointerScene&, GameObject* b) { b->transform()->SetLocalRotation(Quaternion::Euler(60, 0, 0)); }, {400, 340},
       "under"},
      {"tilted, still hit near its middle",
       [](PointerScene&, GameObject* b) { b->transform()->SetLocalRotation(Quaternion::Euler(60, 0, 0)); }, {400, 320}, "box"},
      {"put on a higher canvas",
       [](PointerScene& s, GameObject*) {
         // The only change that leaves the box alone: a new canvas appears with a higher order.
         GameObject* top = GameObject::Create("Top", true);
         top->AddComponent<Canvas>()->SetSortingOrder(3);
         s.Box("popup", {400, 300}, {20, 20}, top);
       },
       {400, 300}, "popup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerScene s;
    s.Box("under", {400, 300}, {400, 400});
    GameObject* box = s.Box("box", {400, 300}, {100, 100});
    s.te.Step();
    std::vector<RaycastResult> hits;
    // This first raycast is what fills the kept results; without it the one after the change would
    // start from nothing and could not show anything stale.
    GraphicRaycast::Raycast({400, 300}, hits);
    ASSERT_FALSE(hits.empty());
    ASSERT_EQ(hits[0].gameObject->name(), "box");
    c.change(s, box);
    // No Step comes in between. The same vector is passed again, so old entries must not stay in
    // front.
    GraphicRaycast::Raycast(c.at, hits);
    EXPECT_EQ(hits.empty() ? std::string("none") : hits[0].gameObject->name(), c.hit ? c.hit : "none");
  }
}

TEST(PointerEvents, AWorldCanvasUnderAMovingModelIsHitWhereItIsNow) {
  PointerScene s;
  GameObject* camGo = GameObject::Create("Main Camera");
  auto* cam = camGo->AddComponent<Camera>();
  camGo->transform()->SetLocalPosition({0, 0, -10});
  GameObject* model = GameObject::Create("model");  // a plain Transform
  GameObject* plate = GameObject::Create("plate", true);
  plate->transform()->SetParent(model->transform(), false);
  auto* canvas = plate->AddComponent<Canvas>();
  canvas->SetRenderMode(RenderMode::WorldSpace);
  canvas->worldCamera = cam;
  plate->rectTransform()->SetSizeDelta({2, 1});
  GameObject* label = GameObject::Create("label", true);
  label->transform()->SetParent(plate->transform(), false);
  label->rectTransform()->SetSizeDelta({2, 1});
  label->AddComponent<Image>();
  s.te.Step();
  Vector2 centre = cam->WorldToScreenPoint({0, 0, 0}).xy();
  std::vector<RaycastResult> hits;
  GraphicRaycast::Raycast(centre, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].gameObject.get(), label);
  EXPECT_NEAR(hits[0].distance, 10, 1e-3);
  // The change is in a plain Transform above the canvas; plate and label keep their local values
  // and still move 5 units.
  model->transform()->SetLocalPosition({5, 0, 0});  // moves no rect
  GraphicRaycast::Raycast(centre, hits);
  // The plate is 2 wide and now spans x 4 to 6, so the old centre at x = 0 is clear of it.
  EXPECT_TRUE(hits.empty());
  GraphicRaycast::Raycast(cam->WorldToScreenPoint({5, 0, 0}).xy(), hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].worldPosition.x, 5, 1e-3);
}

TEST(PointerEvents, TwoFingersPressAndReleaseTheirOwnButtons) {
  PointerScene s;
  s.Box("a", {200, 200}, {100, 100});
  s.Box("b", {600, 200}, {100, 100});
  Input& in = s.te.engine().input();
  in.FeedTouch(1, TouchPhase::Began, {200, 200});
  in.FeedTouch(2, TouchPhase::Began, {600, 200});
  s.te.Step();
  // Finger ids name the pointers, so finger 2 is over b while finger 1 holds a.
  EXPECT_TRUE(s.system->IsPointerOverGameObject(2));
  in.FeedTouch(2, TouchPhase::Ended, {600, 200});
  s.te.Step();
  in.FeedTouch(1, TouchPhase::Ended, {200, 200});
  s.te.Step();
  s.te.Step();  // the emulated mouse stays quiet after the fingers
  // Unlike the mouse, a lifted finger leaves nothing hovering: the exit follows its click
  // directly. Both presses begin in one frame, yet their events stay grouped by finger.
  EXPECT_EQ(s.Take(), (Log{"a:enter", "a:down", "a:potential", "b:enter", "b:down", "b:potential", "b:up", "b:click",
                           "b:exit", "a:up", "a:click", "a:exit"}));
  EXPECT_FALSE(s.system->IsPointerOverGameObject(1));
}

TEST(PointerEvents, AHandlerDestroyedMidDragGetsNothingMoreAndTheReleaseIsQuiet) {
  PointerScene s;
  GameObject* box = s.Box("box", {200, 200}, {100, 100});
  s.Mouse({200, 200});
  s.Press({200, 200});
  s.Mouse({230, 200});
  // The box is pressed, dragged and hovered at this moment; up, click, end and exit must all fall
  // away with it.
  Object::DestroyImmediate(box);
  s.Mouse({260, 200});
  s.Release({260, 200});
  EXPECT_EQ(s.Take(), (Log{"box:enter", "box:down", "box:potential", "box:begin", "box:drag"}));
  EXPECT_FALSE(s.system->IsPointerOverGameObject(std::nullopt));
}

TEST(PointerEvents, ADisabledEventSystemDeliversNothingAndSendsExitsWhenTurnedOff) {
  PointerScene s;
  s.Box("box", {200, 200}, {100, 100});
  s.Mouse({200, 200});
  s.system->SetEnabled(false);
  s.Click({200, 200});
  // The exit comes from switching the system off, not from a move, and the click while it is off
  // leaves no trace. Take empties the log for the check further down.
  EXPECT_EQ(s.Take(), (Log{"box:enter", "box:exit"}));
  EXPECT_EQ(EventSystem::current(), nullptr);
  s.system->SetEnabled(true);
  s.Mouse({201, 200});
  // The hover was forgotten, so a one-pixel move inside the box counts as entering again.
  EXPECT_EQ(s.Take(), (Log{"box:enter"}));
}
