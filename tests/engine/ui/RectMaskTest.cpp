// Rect masks on frame-stepped screens: the clip rects they give the draw list's batches, nesting,
// culling of graphics wholly outside, and pointers that cannot reach what a mask hides.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input/GraphicRaycast.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UIFrame.h"
#include "tests/engine/input/PointerTestScene.h"

using namespace engine;
using inputtest::PointerScene;

namespace {

// An 800 × 600 overlay canvas (1:1 with the screen) with a 200 × 100 viewport mask centred at
// (400, 300), so the viewport covers (300, 250)–(500, 350) on screen.
struct MaskedScreen : PointerScene {
  MaskedScreen() {
    viewport = Plain("viewport", {400, 300}, {200, 100}, canvasObject);
    mask = viewport->AddComponent<RectMask2D>();
    content = Plain("content", {400, 300}, {200, 100}, viewport);
    atlas = std::make_shared<Texture2D>(64, 64);
  }
  // A rect without a graphic, centred at `centre` on screen.
  GameObject* Plain(const char* name, Vector2 centre, Vector2 size, GameObject* parent) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    go->rectTransform()->SetSizeDelta(size);
    go->rectTransform()->SetAnchoredPosition(centre - ScreenCentreOf(parent));
    return go;
  }
  Image* Item(const char* name, Vector2 centre, GameObject* parent, Vector2 size = {40, 40}) {
    GameObject* go = Box(name, centre, size, parent, false);
    auto* img = go->GetComponent<Image>();
    img->SetSprite(Sprite::Create(atlas, {0, 0, 16, 16}, {8, 8}));
    return img;
  }
  const std::vector<DrawBatch>& Batches() { return UIFrame::Current()->drawList().canvases.at(0).batches; }
  const UIFrame::Stats& Stats() { return UIFrame::Current()->lastStats(); }

  GameObject* viewport = nullptr;
  GameObject* content = nullptr;
  RectMask2D* mask = nullptr;
  std::shared_ptr<Texture2D> atlas;
};

}  // namespace

TEST(RectMask, BatchesBelowAMaskCarryItsRectAndWhollyHiddenGraphicsAreLeftOut) {
  MaskedScreen s;
  s.Item("before", {100, 100}, nullptr)->transform()->SetAsFirstSibling();
  s.Item("inside", {400, 300}, s.content);
  s.Item("across", {500, 300}, s.content);  // half of it past the right edge
  Image* hidden = s.Item("hidden", {650, 300}, s.content);
  s.Item("after", {700, 500}, nullptr)->transform()->SetAsLastSibling();
  s.te.Step();

  const auto& b = s.Batches();
  ASSERT_EQ(b.size(), 3u) << "same material and texture, but a clip between: before | masked | after";
  EXPECT_FALSE(b[0].clipped);
  EXPECT_TRUE(b[1].clipped);
  EXPECT_EQ(b[1].clipRect, (Rect{300, 250, 200, 100}));
  EXPECT_EQ(b[1].vertices.size(), 8u) << "the hidden item is left out";
  EXPECT_FALSE(b[2].clipped);
  EXPECT_EQ(b[2].clipRect, Rect{});

  // A colour change of the hidden item is no reason to walk the canvas again.
  hidden->SetColor({1, 0, 0, 1});
  s.te.Step();
  EXPECT_EQ(s.Stats().graphicsRebuilt, 1);
  EXPECT_FALSE(s.Stats().fullDraw);
  EXPECT_EQ(s.Batches()[1].vertices.size(), 8u);

  // Scrolling the content brings it in (and takes "inside" out).
  s.content->rectTransform()->SetAnchoredPosition({-250, 0});
  s.te.Step();
  ASSERT_EQ(s.Batches().size(), 3u);
  EXPECT_EQ(s.Batches()[1].vertices.size(), 4u);
  EXPECT_EQ(s.Batches()[1].vertices[0].color, (Color32{255, 0, 0, 255})) << "only the formerly hidden one shows";
  EXPECT_EQ(s.Batches()[1].clipRect, (Rect{300, 250, 200, 100})) << "the mask itself did not move";

  // Without the mask everything merges into one unclipped batch again.
  s.mask->SetEnabled(false);
  s.te.Step();
  ASSERT_EQ(s.Batches().size(), 1u);
  EXPECT_FALSE(s.Batches()[0].clipped);
  EXPECT_EQ(s.Batches()[0].vertices.size(), 20u);
}

TEST(RectMask, TheGraphicOnTheMasksOwnObjectIsNotClippedByIt) {
  MaskedScreen s;
  auto* background = s.viewport->AddComponent<Image>();
  background->SetSprite(Sprite::Create(s.atlas, {0, 0, 16, 16}, {8, 8}));
  s.Item("inside", {400, 300}, s.content);
  s.te.Step();
  ASSERT_EQ(s.Batches().size(), 2u) << "the background unclipped, then the clipped content";
  EXPECT_FALSE(s.Batches()[0].clipped);
  EXPECT_TRUE(s.Batches()[1].clipped);
}

TEST(RectMask, NestedMasksIntersectPaddingInsetsAndAnOwnSortingCanvasStartsUnclipped) {
  MaskedScreen s;
  s.mask->SetPadding({10, 0, 0, 20});  // left, bottom, right, top
  EXPECT_EQ(s.mask->canvasRect(), (Rect{310, 250, 190, 80}));
  // An inner mask reaching past the outer one's right edge: (450, 260)–(550, 340).
  GameObject* inner = s.Plain("inner", {500, 300}, {100, 80}, s.content);
  inner->AddComponent<RectMask2D>();
  s.Item("deep", {480, 300}, inner);
  // A nested canvas of its own below the masks is drawn apart: no clip.
  GameObject* popup = s.Plain("popup", {400, 300}, {50, 50}, inner);
  auto* popupCanvas = popup->AddComponent<Canvas>();
  popupCanvas->SetOverrideSorting(true);
  popupCanvas->SetSortingOrder(3);
  s.Item("onPopup", {400, 300}, popup);
  s.te.Step();

  ASSERT_EQ(s.Batches().size(), 1u);
  EXPECT_TRUE(s.Batches()[0].clipped);
  EXPECT_EQ(s.Batches()[0].clipRect, (Rect{450, 260, 50, 70}));
  const auto& lists = UIFrame::Current()->drawList().canvases;
  ASSERT_EQ(lists.size(), 2u);
  ASSERT_EQ(lists[1].batches.size(), 1u);
  EXPECT_FALSE(lists[1].batches[0].clipped);

  // A turned mask clips by the bounds of its corners.
  s.viewport->transform()->SetLocalEulerAngles({0, 0, 90});
  s.mask->SetPadding({});
  s.te.Step();
  Rect turned = s.mask->canvasRect();
  EXPECT_NEAR(turned.x, 350, 1e-3);
  EXPECT_NEAR(turned.y, 200, 1e-3);
  EXPECT_NEAR(turned.width, 100, 1e-3);
  EXPECT_NEAR(turned.height, 200, 1e-3);
}

TEST(RectMask, PointersReachOnlyWhatTheMaskShows) {
  MaskedScreen s;
  s.Item("shown", {400, 300}, s.content);
  s.Item("hidden", {650, 300}, s.content);
  s.Item("outsideMask", {650, 500}, nullptr);
  s.te.Step();

  std::vector<RaycastResult> hits;
  auto TopAt = [&](Vector2 p) -> std::string {
    GraphicRaycast::Raycast(p, hits);
    return hits.empty() ? "" : hits[0].gameObject->name();
  };
  EXPECT_EQ(TopAt({400, 300}), "shown");
  EXPECT_EQ(TopAt({650, 300}), "") << "the hidden item lies under the point but outside its mask";
  EXPECT_EQ(TopAt({650, 500}), "outsideMask");

  // A click on the hidden item's place reaches nothing; once scrolled in, it is clicked.
  s.Box("hiddenButton", {650, 310}, {40, 20}, s.content);
  s.te.Step();
  s.Click({650, 310});
  EXPECT_EQ(s.Take(), std::vector<std::string>{});
  s.content->rectTransform()->SetAnchoredPosition({-250, 0});
  s.te.Step();
  s.Click({400, 310});
  auto log = s.Take();
  EXPECT_NE(std::find(log.begin(), log.end(), "hiddenButton:click"), log.end());

  // A canvas of its own below the mask is drawn unclipped, and so is hit outside the mask too.
  GameObject* popup = s.Plain("popup", {650, 200}, {60, 60}, s.content);
  auto* popupCanvas = popup->AddComponent<Canvas>();
  popupCanvas->SetOverrideSorting(true);
  s.Item("onPopup", {650, 200}, popup);
  s.te.Step();
  EXPECT_EQ(TopAt({650, 200}), "onPopup");
  Object::DestroyImmediate(popup);

  // A disabled mask no longer filters.
  s.content->rectTransform()->SetAnchoredPosition({0, 0});
  s.mask->SetEnabled(false);
  s.te.Step();
  EXPECT_EQ(TopAt({650, 285}), "hidden");
}
