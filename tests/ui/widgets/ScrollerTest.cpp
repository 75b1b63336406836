// The scroll engine driven by injected pointer input, frame by frame: rubber band, clamping,
// inertia, timed scrolls, pull-to-load, hand-over of cross-axis drags, resizes, a stalled or paused
// clock and a rect of no size; and the end-of-drag report.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/engine/input/PointerTestScene.h"
#include "ui/layout/EDDragHandler.h"
#include "ui/widgets/TScroller.h"

using namespace engine;
using inputtest::PointerScene;
using redoubt::TScroller;

namespace {

// Records every position the scroller reports.
class ProbeScroller : public TScroller {
  REDOUBT_HOST_CLASS(ProbeScroller, TScroller)
 public:
  std::vector<float> seen;

 protected:
  void UpdateCurrentPos() override { seen.push_back(currentPos); }
};

// A 200 × 400 vertical list in the middle of the 800 × 600 screen (x 300..500, y 100..500) over
// content of `total` units.
struct ListScene {
  explicit ListScene(float total = 1000, Vector2 size = {200, 400}) {
    list = s.Box("list", {400, 300}, size, nullptr, false);
    scroller = list->AddComponent<ProbeScroller>();
    scroller->SetContentSize(total);
    s.te.Step();
  }
  // Presses at `from`, moves to `to` in `steps` equal frames, releases there.
  void Drag(Vector2 from, Vector2 to, int steps, bool release = true) {
    s.Press(from);
    for (int i = 1; i <= steps; ++i) s.Mouse(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
    if (release) s.Release(to);
  }
  bool AllFinite() const {
    for (float p : scroller->seen)
      if (!std::isfinite(p)) return false;
    return std::isfinite(scroller->speed);
  }
  PointerScene s;
  GameObject* list = nullptr;
  ProbeScroller* scroller = nullptr;
};

}  // namespace

TEST(Scroller, LaysOutFromItsRectAndFollowsTheAxisHelpers) {
  ListScene l;
  ProbeScroller& sc = *l.scroller;
  EXPECT_FLOAT_EQ(sc.maskSize, 400);
  EXPECT_FLOAT_EQ(sc.addMaskSize, 600);
  EXPECT_FLOAT_EQ(sc.tweenSize, 80);
  EXPECT_FLOAT_EQ(sc.lowest(), -600);
  Rect r{0, 0, -30, 70};
  EXPECT_EQ(sc.GetFlag(), 1);
  EXPECT_FLOAT_EQ(sc.GetRectSize(r), 70);
  EXPECT_FLOAT_EQ(sc.InverseGetRectSize(r), 30);
  EXPECT_EQ(sc.SetVectorSize({1, 2}, 9), (Vector2{1, 9}));
  EXPECT_EQ(sc.InverseSetVectorSize({1, 2}, 9), (Vector2{9, 2}));
  sc.isVertical = false;
  EXPECT_EQ(sc.GetFlag(), -1);
  EXPECT_FLOAT_EQ(sc.GetRectSize(r), 30);
  EXPECT_FLOAT_EQ(sc.GetVectorSize({4, 5}), 4);
  EXPECT_EQ(sc.SetVectorSize({1, 2}, 9), (Vector2{9, 2}));
  EXPECT_EQ(sc.InverseSetVectorSize({1, 2}, 9), (Vector2{1, -9}));
}

TEST(Scroller, DragsInsideTheRangeFollowThePointerAndPastAnEndStretchAtMostTheRubberBand) {
  ListScene l;
  ProbeScroller& sc = *l.scroller;
  // Up by 100 px: the first 10 px cross the drag threshold, the rest scroll one to one.
  l.Drag({400, 200}, {400, 300}, 10, false);
  EXPECT_NEAR(sc.currentPos, -90, 1e-3);
  l.s.Release({400, 300});
  l.s.te.Step(120);  // the inertia runs out inside the range
  EXPECT_LT(sc.currentPos, -90);
  EXPECT_GE(sc.currentPos, sc.lowest());
  EXPECT_FALSE(sc.isAcc);

  // Down, far past the start, in small steps: the pull weakens and never passes the rubber band.
  sc.ScrollToPos(0, 0);
  l.Drag({400, 480}, {400, 110}, 60, false);
  EXPECT_GT(sc.currentPos, 0.7f * sc.tweenSize);
  EXPECT_LE(sc.currentPos, sc.tweenSize);
  l.s.Release({400, 110});
  EXPECT_TRUE(sc.isTween);
  l.s.te.Step(12);  // 0.2 s: on its way back
  EXPECT_GT(sc.currentPos, 0);
  l.s.te.Step(13);  // past 0.4 s: exactly at the start
  EXPECT_EQ(sc.currentPos, 0);
  EXPECT_FALSE(sc.isTween);
}

TEST(Scroller, ContentShorterThanTheViewAlwaysSettlesAtTheStart) {
  ListScene l(100);
  ProbeScroller& sc = *l.scroller;
  EXPECT_FLOAT_EQ(sc.lowest(), 0);
  struct Case {
    const char* name;
    Vector2 from, to;
  };
  const std::vector<Case> cases = {{"pushed up", {400, 150}, {400, 450}}, {"pulled down", {400, 450}, {400, 150}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    l.Drag(c.from, c.to, 20);
    l.s.te.Step(60);
    EXPECT_EQ(sc.currentPos, 0);
  }
  sc.ScrollToPos(-50, 0);
  EXPECT_EQ(sc.currentPos, 0);
  sc.ScrollToPos(-50, 0.3f);
  l.s.te.Step(30);
  EXPECT_EQ(sc.currentPos, 0);
}

TEST(Scroller, WithClampingADragNeverLeavesTheRange) {
  ListScene l;
  ProbeScroller& sc = *l.scroller;
  sc.isClamp = true;
  l.Drag({400, 480}, {400, 120}, 30);  // down, past the start
  l.Drag({400, 110}, {400, 490}, 5);   // up, quickly
  l.Drag({400, 110}, {400, 490}, 5);   // and again, past the end
  ASSERT_FALSE(sc.seen.empty());
  for (float p : sc.seen) {
    EXPECT_LE(p, 0);
    EXPECT_GE(p, -sc.addMaskSize);
  }
  EXPECT_EQ(sc.currentPos, -sc.addMaskSize);
}

TEST(Scroller, InertiaSlowsDownAndStopsAtTheFirstFrameItWouldCrossAnEnd) {
  ListScene l;
  ProbeScroller& sc = *l.scroller;
  sc.ScrollToPos(-560, 0);
  l.Drag({400, 150}, {400, 200}, 2);  // a quick flick toward the end: 40 units left before it
  ASSERT_TRUE(sc.isAcc);
  EXPECT_GT(sc.currentPos, sc.lowest());
  size_t from = sc.seen.size();
  l.s.te.Step(60);
  EXPECT_FALSE(sc.isAcc);
  EXPECT_EQ(sc.currentPos, sc.lowest());
  for (size_t i = from + 1; i < sc.seen.size(); ++i) EXPECT_LE(sc.seen[i], sc.seen[i - 1]);  // no bounce
}

TEST(Scroller, ATimedScrollLandsExactlyOnItsTargetOnUnscaledTime) {
  ListScene l;
  ProbeScroller& sc = *l.scroller;
  Time::SetTimeScale(0);  // a paused game
  sc.ScrollToPos(-333.3f, 0.5f);
  l.s.te.Step(15);
  EXPECT_LT(sc.currentPos, 0);
  EXPECT_GT(sc.currentPos, -333.3f);
  l.s.te.Step(16);
  EXPECT_EQ(sc.currentPos, -333.3f);
  EXPECT_FALSE(sc.isTween);
  // Dragging works in the paused game too.
  l.Drag({400, 200}, {400, 260}, 5, false);
  EXPECT_NEAR(sc.currentPos, -333.3f - 48, 1e-3);  // the first 12 px cross the threshold
  EXPECT_GT(sc.speed, 0);
  l.s.Release({400, 260});
  Time::SetTimeScale(1);
}

TEST(Scroller, AStalledClockTakesNoSpeedSampleAndNoInertiaStep) {
  ListScene l;
  ProbeScroller& sc = *l.scroller;
  l.s.te.clock().SetFrameTime(0);
  l.Drag({400, 200}, {400, 300}, 10);
  EXPECT_NEAR(sc.currentPos, -90, 1e-3);  // the drag itself still moves
  EXPECT_EQ(sc.speed, 0);
  l.s.te.Step(10);
  EXPECT_NEAR(sc.currentPos, -90, 1e-3);
  EXPECT_TRUE(l.AllFinite());
  l.s.te.clock().SetFrameTime(1.0 / 60);
}

TEST(Scroller, ARectOfNoSizeMovesInsideTheRangeAndNotPastAnEnd) {
  ListScene l(1000, {200, 0});
  ProbeScroller& sc = *l.scroller;
  EXPECT_EQ(sc.tweenSize, 0);
  // Driven directly: a rect of no height is never hit by a raycast.
  auto e = std::make_shared<PointerEventData>();
  e->position = {400, 300};
  sc.OnInitializePotentialDrag(*e);
  sc.OnBeginDrag(*e);
  e->position = {400, 350};  // up: into the content
  sc.OnDrag(*e);
  EXPECT_NEAR(sc.currentPos, -50, 1e-3);
  // Down in steps of 30: -50, -20, then 10 (the step starts inside the range), then no further.
  for (int i = 0; i < 5; ++i) {
    e->position.y -= 30;
    sc.OnDrag(*e);
  }
  EXPECT_NEAR(sc.currentPos, 10, 1e-3);
  EXPECT_TRUE(l.AllFinite());
}

TEST(Scroller, APullPastTheStartWithAHandlerFreezesTheListUntilFinished) {
  ListScene l;
  ProbeScroller& sc = *l.scroller;
  GameObject* indicator = GameObject::Create("loading");
  indicator->SetActive(false);
  sc.topLoading = indicator;
  int loads = 0, ends = 0;
  sc.SetDealDragTopHandler([&] { ++loads; });
  sc.SetEndDragHandler([&] { ++ends; });
  l.Drag({400, 480}, {400, 200}, 20, false);
  EXPECT_TRUE(indicator->activeSelf());
  l.s.Release({400, 200});
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(ends, 0);  // a release into loading ends there
  EXPECT_TRUE(sc.isTopLoading);
  EXPECT_FALSE(indicator->activeSelf());
  float frozen = sc.currentPos;
  EXPECT_GT(frozen, 0);
  l.s.te.Step(60);
  l.Drag({400, 300}, {400, 400}, 5);
  sc.ScrollToPos(-100, 0);
  EXPECT_EQ(sc.currentPos, frozen);
  sc.FinishDragTop();
  EXPECT_FALSE(sc.isTopLoading);
  EXPECT_EQ(sc.currentPos, frozen);  // finishing does not move it
  sc.ScrollToPos(-100, 0);
  EXPECT_EQ(sc.currentPos, -100);
  l.Drag({400, 200}, {400, 240}, 4);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(loads, 1);
}

TEST(Scroller, CrossAxisDragsGoToTheReceiverAboveOrScrollTheListWithout) {
  struct Case {
    const char* name;
    bool receiver;
    Vector2 to;  // from (400, 200)
    bool listMoves, pagerMoves;
  };
  const std::vector<Case> cases = {
      {"along the list's axis", true, {410, 300}, true, false},
      {"across it, to the pager", true, {500, 230}, false, true},
      {"across it, no pager", false, {500, 230}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerScene s;
    GameObject* pagerGo = s.Box("pager", {400, 300}, {600, 500}, nullptr, false);
    TScroller* pager = nullptr;
    if (c.receiver) {
      pagerGo->AddComponent<redoubt::EDDragReceiver>();
      pager = pagerGo->AddComponent<TScroller>();
      pager->isVertical = false;
      pager->SetContentSize(1800);
    }
    GameObject* listGo = s.Box("list", {400, 300}, {200, 400}, pagerGo, false);
    auto* list = listGo->AddComponent<TScroller>();
    list->isBubbleDragEvent = true;
    list->SetContentSize(1000);
    s.te.Step();
    s.Press({400, 200});
    for (int i = 1; i <= 5; ++i) s.Mouse(Vector2{400, 200} + (c.to - Vector2{400, 200}) * (static_cast<float>(i) / 5));
    EXPECT_EQ(list->currentPos != 0, c.listMoves);
    if (pager) {
      EXPECT_EQ(pager->currentPos != 0, c.pagerMoves);
    }
    s.Release(c.to);
    EXPECT_EQ(list->receiver(), c.receiver ? pagerGo->GetComponent<redoubt::EDDragReceiver>() : nullptr);
  }
}

TEST(Scroller, ResizingTheViewKeepsTheDistanceToTheContentsEnd) {
  ListScene l;
  ProbeScroller& sc = *l.scroller;
  sc.ScrollToPos(-500, 0);  // 100 units before the end
  l.list->rectTransform()->SetSizeDelta({200, 300});
  l.s.te.Step();
  EXPECT_FLOAT_EQ(sc.maskSize, 300);
  EXPECT_FLOAT_EQ(sc.currentPos, -600);
  EXPECT_FLOAT_EQ(sc.addMaskSize + sc.currentPos, 100);
  sc.ScrollToPos(0, 0);
  l.list->rectTransform()->SetSizeDelta({200, 500});
  l.s.te.Step();
  EXPECT_EQ(sc.currentPos, 0);  // a list at its start stays there
  size_t reports = sc.seen.size();
  l.s.te.Step(5);
  EXPECT_EQ(sc.seen.size(), reports);  // nothing happens in frames without a change
}

TEST(ScrollEvent, ReportsTheLastPointerMovementAndDropsItsCallbackWhenDestroyed) {
  PointerScene s;
  GameObject* go = s.Box("pad", {400, 300}, {400, 400}, nullptr, false);
  auto* ev = go->AddComponent<redoubt::TScrollEvent>();
  go->AddComponent<TScroller>();  // gives the object drag events
  auto held = std::make_shared<std::vector<Vector2>>();
  ev->SetOnEndDrag([held](Vector2 d) { held->push_back(d); });
  s.te.Step();
  s.Press({400, 200});
  s.Mouse({400, 230});
  s.Release({400, 237});
  ASSERT_EQ(held->size(), 1u);
  EXPECT_EQ((*held)[0], (Vector2{0, 7}));
  Object::DestroyImmediate(ev);
  EXPECT_EQ(held.use_count(), 1);
}
