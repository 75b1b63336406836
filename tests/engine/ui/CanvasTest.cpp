// The UI pass on frame-stepped screens: what rebuilds, what the draw list holds, canvas groups,
// scale factors, layout groups and the image fills.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/RawImage.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UIFrame.h"
#include "tests/testkit/TestKit.h"

using namespace engine;

namespace {

// Fixture with a root canvas on a fresh engine per test. A test builds objects, calls te.Step() to
// run a frame, then reads the draw list, the stats or the rects.
class UiScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root canvas's centre is therefore (400, 300), which the expected pixel positions in the
    // tests are worked out from.
    Screen::SetSize(800, 600);
    root = GameObject::Create("UIRoot", true);
    canvas = root->AddComponent<Canvas>();
    atlas = std::make_shared<Texture2D>(256, 256);
  }
  // The screen size is set through a static call, and one test shrinks it, so it is put back for
  // whatever runs next.
  void TearDown() override { Screen::SetSize(800, 600); }

  // A child with a rect of `size` at `pos` (anchored at the parent's centre).
  GameObject* Child(const char* name, Vector2 pos, Vector2 size, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name, true);
    // Without a parent argument the child goes under the root. Children are drawn in the order
    // they are added, so the order of these calls decides which vertices come first.
    go->transform()->SetParent((parent ? parent : root)->transform(), false);
    go->rectTransform()->SetSizeDelta(size);
    go->rectTransform()->SetAnchoredPosition(pos);
    return go;
  }
  Image* AddImage(const char* name, Vector2 pos, Vector2 size, std::shared_ptr<Sprite> s = nullptr) {
    auto* img = Child(name, pos, size)->AddComponent<Image>();
    // The default sprite is a 32 × 32 corner of the shared atlas, so images made this way have the
    // same texture and can share a batch.
    img->SetSprite(s ? s : Sprite::Create(atlas, {0, 0, 32, 32}, {16, 16}));
    return img;
  }
  // The tests call this again after each step instead of keeping a reference to batches, as a new
  // frame can regroup them.
  const DrawList& List() { return UIFrame::Current()->drawList(); }
  const UIFrame::Stats& Stats() { return UIFrame::Current()->lastStats(); }

  // Declared first, so the engine exists before SetUp creates objects and is destroyed after the
  // other members. The raw pointers below own nothing.
  testkit::TestEngine te;
  GameObject* root = nullptr;
  Canvas* canvas = nullptr;
  std::shared_ptr<Texture2D> atlas;
};

}  // namespace

TEST_F(UiScreen, ImagesAndRawImagesReachTheDrawListInScreenPixels) {
  Image* img = AddImage("icon", {-300, 200}, {100, 50});
  auto photo = std::make_shared<Texture2D>(64, 32);
  auto* raw = Child("photo", {0, 0}, {64, 32})->AddComponent<RawImage>();
  raw->SetTexture(photo);
  // The left half of the photo, so the right-hand vertices carry u = 0.5.
  raw->SetUvRect({0, 0, 0.5f, 1});
  te.Step();

  ASSERT_EQ(List().canvases.size(), 1u);
  const auto& batches = List().canvases[0].batches;
  ASSERT_EQ(batches.size(), 2u) << "two textures: two batches";
  EXPECT_EQ(batches[0].texture, atlas);
  EXPECT_EQ(batches[0].material, img->defaultMaterial());
  EXPECT_EQ(batches[0].material->shaderName(), "UI/Default");
  EXPECT_EQ(batches[1].texture, photo);
  ASSERT_EQ(batches[0].vertices.size(), 4u);
  ASSERT_EQ(batches[0].indices.size(), 6u);
  // Canvas centre = screen centre (400, 300); the image spans 100 × 50 around (100, 500).
  EXPECT_EQ(batches[0].vertices[0].position, (Vector3{50, 525, 0}));   // upper left
  EXPECT_EQ(batches[0].vertices[2].position, (Vector3{150, 475, 0}));  // lower right
  // The sprite's outer uv: 32 of 256 pixels.
  EXPECT_FLOAT_EQ(batches[0].vertices[1].uv0.x, 0.125f);
  EXPECT_FLOAT_EQ(batches[1].vertices[1].uv0.x, 0.5f) << "uv rect";
  // Quads run upper left, upper right, lower right, lower left, with y pointing up. Vertex 3 is
  // thus 400 − 32 = 368 and 300 − 16 = 284.
  EXPECT_EQ(batches[1].vertices[3].position, (Vector3{368, 284, 0}));

  // A raw image without a texture draws nothing but still reports the white texture.
  raw->SetTexture(nullptr);
  te.Step();
  EXPECT_EQ(List().canvases[0].batches.size(), 1u);
  EXPECT_EQ(raw->mainTexture(), Graphic::whiteTexture());
  EXPECT_EQ(Graphic::whiteTexture()->GetPixel32(1, 1), (Color32{255, 255, 255, 255}));
}

TEST_F(UiScreen, OnlyDirtyGraphicsRebuildAndAColourChangeIsPatchedInPlace) {
  std::vector<Image*> images;
  for (int i = 0; i < 5; ++i) images.push_back(AddImage("i", {static_cast<float>(i * 40), 0}, {30, 30}));
  te.Step();
  // One build each is the baseline for the build counts further down.
  for (Image* img : images) EXPECT_EQ(img->geometryBuilds(), 1u);

  te.Step();  // nothing changed
  EXPECT_EQ(Stats().graphicsRebuilt, 0);
  EXPECT_FALSE(Stats().fullDraw);
  EXPECT_FALSE(Stats().layout);

  images[2]->SetColor({1, 0, 0, 0.5f});
  images[2]->SetColor({1, 0, 0, 0.5f});  // twice: still one rebuild
  te.Step();
  EXPECT_EQ(Stats().graphicsRebuilt, 1);
  // A colour change leaves the vertex count and the batches as they were, so the new vertices are
  // written over the old ones without a full draw.
  EXPECT_EQ(Stats().patched, 1);
  EXPECT_FALSE(Stats().fullDraw);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(images[static_cast<size_t>(i)]->geometryBuilds(), i == 2 ? 2u : 1u);
  const auto& batch = List().canvases[0].batches.at(0);
  ASSERT_EQ(batch.vertices.size(), 20u) << "one atlas, one material: one batch";
  // Image i owns vertices 4i to 4i + 3, so vertex 8 is the first of image 2 and vertex 12 the
  // first of its untouched neighbour. Alpha 0.5 × 255 = 127.5 rounds to 128.
  EXPECT_EQ(batch.vertices[8].color, (Color32{255, 0, 0, 128}));
  EXPECT_EQ(batch.vertices[12].color, (Color32{255, 255, 255, 255}));

  // Moving an image redraws the list without refilling any mesh.
  images[0]->rectTransform()->SetAnchoredPosition({0, 100});
  te.Step();
  // A mesh is held relative to its own rect, so a move changes just the screen positions in the
  // draw list.
  EXPECT_EQ(Stats().graphicsRebuilt, 0);
  EXPECT_TRUE(Stats().fullDraw);
  // Centre 300, plus 100 for the move, plus half the height of 30: 415.
  EXPECT_EQ(List().canvases[0].batches[0].vertices[0].position.y, 415);

  // A resize refills that image only.
  images[4]->rectTransform()->SetSizeDelta({60, 30});
  te.Step();
  EXPECT_EQ(Stats().graphicsRebuilt, 1);
  EXPECT_EQ(images[4]->geometryBuilds(), 2u);

  // Hiding one takes its vertices out.
  images[1]->gameObject()->SetActive(false);
  te.Step();
  // Four images remain at four vertices each.
  EXPECT_EQ(List().canvases[0].batches[0].vertices.size(), 16u);
}

TEST_F(UiScreen, CanvasGroupAlphaMultipliesDownTheTree) {
  GameObject* panel = Child("panel", {0, 0}, {200, 200});
  // The outer group covers both images, the inner one covers `deep` alone. `img` is drawn first
  // and gets vertices 0 to 3, `deep` gets 4 to 7.
  auto* outer = panel->AddComponent<CanvasGroup>();
  auto* img = Child("img", {0, 0}, {10, 10}, panel)->AddComponent<Image>();
  GameObject* inner = Child("inner", {0, 0}, {50, 50}, panel);
  auto* innerGroup = inner->AddComponent<CanvasGroup>();
  auto* deep = Child("deep", {0, 0}, {10, 10}, inner)->AddComponent<Image>();
  img->SetSprite(Sprite::Create(atlas, {0, 0, 8, 8}, {4, 4}));
  deep->SetSprite(img->sprite());
  outer->SetAlpha(0.5f);
  innerGroup->SetAlpha(0.5f);
  te.Step();
  const auto& v = List().canvases[0].batches.at(0).vertices;
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0].color.a, 128);  // 0.5 × 255 = 127.5 → 128
  EXPECT_EQ(v[4].color.a, 64);   // 0.25 × 255 = 63.75
  // Group alpha is applied as vertices go into the draw list, so a group change has no need to
  // refill the mesh.
  EXPECT_EQ(img->mesh().GetVert(0).color.a, 255) << "the graphic's own mesh is untouched";

  // `deep` now takes the inner 0.5 alone, not 0.5 × 0.5, and goes from 64 back to 128.
  innerGroup->SetIgnoreParentGroups(true);
  te.Step();
  EXPECT_EQ(List().canvases[0].batches[0].vertices[4].color.a, 128);
  outer->SetAlpha(0);
  te.Step();
  // A fully transparent image keeps its place in the list. Were it dropped, vertex 0 would belong
  // to `deep` and read 128.
  EXPECT_EQ(List().canvases[0].batches[0].vertices[0].color.a, 0);
}

TEST_F(UiScreen, BatchesFollowDrawOrderAndCanvasesTheirSortingOrder) {
  auto other = std::make_shared<Texture2D>(8, 8);
  AddImage("a", {0, 0}, {10, 10});
  // All these images overlap, so "a" and "c" can't be merged across "b" without changing what lies
  // on top.
  AddImage("b", {0, 0}, {10, 10}, Sprite::Create(other, {0, 0, 8, 8}, {4, 4}));
  AddImage("c", {0, 0}, {10, 10});
  Image* custom = AddImage("d", {0, 0}, {10, 10});
  // The texture is still the atlas; a different material is enough to end the batch, and "e" has
  // to start another.
  custom->SetMaterial(std::make_shared<Material>("UI/Custom"));
  AddImage("e", {0, 0}, {10, 10});

  // A nested canvas that overrides sorting is drawn as its own entry, here below the root.
  GameObject* popup = Child("popup", {0, 0}, {100, 100});
  auto* popupCanvas = popup->AddComponent<Canvas>();
  popupCanvas->SetOverrideSorting(true);
  // The root canvas sorts between −5 and 5, so the popup comes first here and second after the
  // change below.
  popupCanvas->SetSortingOrder(-5);
  auto* inPopup = Child("p", {0, 0}, {10, 10}, popup)->AddComponent<Image>();
  inPopup->SetSprite(Sprite::Create(atlas, {0, 0, 8, 8}, {4, 4}));
  te.Step();

  ASSERT_EQ(List().canvases.size(), 2u);
  EXPECT_EQ(List().canvases[0].canvasId, popupCanvas->GetInstanceID());
  EXPECT_EQ(List().canvases[0].batches.size(), 1u);
  const auto& b = List().canvases[1].batches;
  ASSERT_EQ(b.size(), 5u) << "a | b | c | d (own material) | e";
  EXPECT_EQ(b[1].texture, other);
  EXPECT_EQ(b[3].material->shaderName(), "UI/Custom");
  EXPECT_EQ(b[2].texture, atlas);

  popupCanvas->SetSortingOrder(5);
  te.Step();
  EXPECT_EQ(List().canvases[1].canvasId, popupCanvas->GetInstanceID());

  // Sibling order is draw order: moving "b" last merges a, c and d's neighbours.
  root->transform()->Find("b")->SetAsLastSibling();
  te.Step();
  // The order is now a, c, d, e, popup, b. The popup has its own canvas entry and adds no batch to
  // the root's.
  EXPECT_EQ(List().canvases[0].batches.size(), 4u) << "a+c | d | e | b";
}

TEST_F(UiScreen, ScaleFactorFromTheReferenceResolution) {
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleWithScreenSize;
  // Against 800 × 600 the width ratio is 2 and the height ratio 1. Match 0 takes the width, match
  // 1 the height, and 0.5 their geometric mean, √2, where a plain average would give 1.5.
  scaler->referenceResolution = {400, 600};
  struct Case {
    float match;
    float scale;
  } cases[] = {{0, 2}, {1, 1}, {0.5f, 1.41421356f}};
  for (const auto& c : cases) {
    scaler->matchWidthOrHeight = c.match;
    te.Step();
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5) << "match " << c.match;
    // The root rect is measured in units, so it shrinks as the scale grows: at scale 2 it is 400
    // units wide and still covers 800 pixels.
    EXPECT_NEAR(root->rectTransform()->rect().width * canvas->scaleFactor(), 800, 1e-3);
  }
  scaler->matchWidthOrHeight = 0;
  AddImage("img", {0, 0}, {10, 10});
  te.Step();
  const auto& v = List().canvases[0].batches.at(0).vertices;
  EXPECT_EQ(v[0].position, (Vector3{390, 310, 0})) << "10 units at scale 2 are 20 pixels";

  Screen::SetSize(400, 300);  // a new screen size lays the canvas out again
  te.Step();
  // The width ratio is now 400 / 400 = 1. The centre moves to (200, 150) and the 10 units are 10
  // pixels, so the upper left is (195, 155).
  EXPECT_NEAR(canvas->scaleFactor(), 1, 1e-6);
  EXPECT_EQ(List().canvases[0].batches[0].vertices[0].position, (Vector3{195, 155, 0}));
}

TEST_F(UiScreen, PixelPerfectCanvasSnapsRectsToScreenPixels) {
  Image* img = AddImage("img", {0.3f, 0.3f}, {10.4f, 10});
  canvas->SetPixelPerfect(true);
  te.Step();
  // The image sits at 400.3: its left edge 395.1 snaps to 395, its right edge 405.5 to 406.
  Rect r = img->GetPixelAdjustedRect();
  // Relative to the pivot at 400.3: 395 − 400.3 = −5.3, and the width is 406 − 395 = 11 in place
  // of 10.4.
  EXPECT_NEAR(r.x, -5.3f, 1e-4);
  EXPECT_NEAR(r.width, 11, 1e-4);
  Vector2 p = img->PixelAdjustPoint({0.3f, 0.3f});  // 400.6 → 401
  // The result is again relative to the pivot: 401 − 400.3 = 0.7, and likewise 301 − 300.3 in y.
  EXPECT_NEAR(p.x, 0.7f, 1e-4);
  EXPECT_NEAR(p.y, 0.7f, 1e-4);
  EXPECT_NEAR(List().canvases[0].batches.at(0).vertices[0].position.x, 395, 1e-3);
  canvas->SetPixelPerfect(false);
  // No step is needed here: the rect is worked out on the call, and the plain left edge is −10.4 /
  // 2.
  EXPECT_NEAR(img->GetPixelAdjustedRect().x, -5.2f, 1e-5);
}

TEST_F(UiScreen, LayoutGroupsPlaceTheirChildren) {
  GameObject* row = Child("row", {0, 0}, {300, 100});
  auto* h = row->AddComponent<HorizontalLayoutGroup>();
  // With forced expansion off the children keep their preferred sizes and the space left over
  // stays empty.
  h->SetChildForceExpandWidth(false);
  h->SetChildForceExpandHeight(false);
  h->SetSpacing(10);
  h->SetPadding({5, 5, 5, 5});
  std::vector<RectTransform*> kids;
  for (float w : {40.0f, 60.0f, 80.0f}) {
    GameObject* k = Child("k", {0, 0}, {1, 1}, row);
    auto* e = k->AddComponent<LayoutElement>();
    e->SetPreferredWidth(w);
    e->SetPreferredHeight(20);
    kids.push_back(k->rectTransform());
  }
  // An inactive child takes neither a slot nor spacing; the preferred width measured below has
  // room for three children only.
  GameObject* hidden = Child("hidden", {0, 0}, {1, 1}, row);
  hidden->SetActive(false);
  te.Step();
  EXPECT_TRUE(Stats().layout);
  // Rect x: −150 + padding 5; widths 40, 60, 80 with spacing 10; at the top, 20 high.
  const float xs[3] = {-145, -95, -25};
  // Each start is the previous start plus its width and the spacing: −145 + 40 + 10 = −95, then
  // −95 + 60 + 10 = −25.
  const float ws[3] = {40, 60, 80};
  for (size_t i = 0; i < 3; ++i) {
    auto corners = kids[i]->GetWorldCorners();
    // Corner 0 is the lower left, 1 the upper left and 2 the upper right. Subtracting the screen
    // centre makes the values relative to the row's middle, so the top is 50 − 5 padding = 45.
    EXPECT_FLOAT_EQ(corners[0].x - 400, xs[i]) << i;
    EXPECT_FLOAT_EQ(corners[2].x - corners[0].x, ws[i]) << i;
    EXPECT_FLOAT_EQ(corners[1].y - 300, 45) << i;
    EXPECT_FLOAT_EQ(corners[1].y - corners[0].y, 20) << i;
  }
  LayoutSizes measured = h->Measure(0);
  EXPECT_FLOAT_EQ(measured.preferred, 5 + 40 + 10 + 60 + 10 + 80 + 5);

  // Expanding: the 300 − 10 padding − 20 spacing = 270 split by flexible weights 1 : 1 : 2.
  kids[2]->gameObject()->GetComponent<LayoutElement>()->SetFlexibleWidth(2);
  // The first two children set no flexible width; forced expansion counts them with weight 1
  // beside the third's 2.
  h->SetChildForceExpandWidth(true);
  te.Step();
  // surplus 270 − 180 = 90: +22.5, +22.5, +45
  EXPECT_FLOAT_EQ(kids[0]->rect().width, 62.5f);
  // 80 + 90 × 2 / 4 = 125.
  EXPECT_FLOAT_EQ(kids[2]->rect().width, 125);

  // A vertical stack of images sized by their sprites, centred.
  GameObject* col = Child("col", {0, 0}, {100, 300});
  auto* v = col->AddComponent<VerticalLayoutGroup>();
  v->SetChildForceExpandHeight(false);
  v->SetChildForceExpandWidth(false);
  v->SetChildAlignment(LayoutGroup::MiddleCenter);
  for (int i = 0; i < 2; ++i) {
    auto* img = Child("v", {0, 0}, {1, 1}, col)->AddComponent<Image>();
    // There is no LayoutElement here, so the preferred size comes from the sprite, 50 × 100, and
    // the 1 × 1 rect is overwritten.
    img->SetSprite(Sprite::Create(atlas, {0, 0, 50, 100}, {25, 50}));
  }
  te.Step();
  RectTransform* first = col->transform()->GetChild(0)->gameObject()->rectTransform();
  RectTransform* second = col->transform()->GetChild(1)->gameObject()->rectTransform();
  EXPECT_FLOAT_EQ(first->rect().height, 100);
  EXPECT_FLOAT_EQ(first->GetWorldCorners()[1].y - 300, 100);   // (300 − 200) / 2 below the top
  // The stack is 200 high and runs from 100 down to −100, leaving 50 free above and below.
  EXPECT_FLOAT_EQ(second->GetWorldCorners()[0].y - 300, -100);
  EXPECT_FLOAT_EQ(first->GetWorldCorners()[0].x - 400, -25);   // centred across
}

TEST_F(UiScreen, GridFillsRowsFromItsStartCorner) {
  GameObject* grid = Child("grid", {0, 0}, {250, 250});
  auto* g = grid->AddComponent<GridLayoutGroup>();
  g->SetCellSize({50, 40});
  g->SetSpacing({10, 5});
  for (int i = 0; i < 5; ++i) Child("cell", {0, 0}, {1, 1}, grid);
  te.Step();
  // 250 wide fits 4 columns (4 × 50 + 3 × 10 = 230).
  auto at = [&](int i) { return grid->transform()->GetChild(i)->gameObject()->rectTransform()->GetWorldCorners()[1]; };
  EXPECT_FLOAT_EQ(at(0).x - 400, -125);
  EXPECT_FLOAT_EQ(at(0).y - 300, 125);
  // Three steps of cell plus spacing: 3 × (50 + 10) = 180.
  EXPECT_FLOAT_EQ(at(3).x - 400, -125 + 180);
  EXPECT_FLOAT_EQ(at(4).x - 400, -125);
  // The fifth cell wraps to the second row, one step of 40 + 5 lower.
  EXPECT_FLOAT_EQ(at(4).y - 300, 125 - 45);

  g->SetConstraint(GridLayoutGroup::FixedColumnCount);
  g->SetConstraintCount(2);
  // The two-column block still sits at the left of the rect, but each row fills from the right:
  // cell 0 is in the second column, cell 1 in the first. Cell 4 opens the third row, 2 × 45 = 90
  // down.
  g->SetStartCorner(GridLayoutGroup::CornerUpperRight);
  // An immediate rebuild, without waiting for the frame.
  LayoutRebuilder::ForceRebuildLayoutImmediate(grid->rectTransform());
  EXPECT_FLOAT_EQ(at(0).x - 400, -125 + 60);
  EXPECT_FLOAT_EQ(at(1).x - 400, -125);
  EXPECT_FLOAT_EQ(at(4).y - 300, 125 - 90);
}

TEST_F(UiScreen, ImageFills) {
  // A 40 × 40 sprite with 10-pixel borders, drawn sliced over 100 × 60.
  auto sliced = Sprite::Create(atlas, {0, 0, 40, 40}, {20, 20}, 100, {10, 10, 10, 10});
  Image* img = AddImage("s", {0, 0}, {100, 60}, sliced);
  img->SetType(Image::Sliced);
  te.Step();
  // Nine quads of four vertices: corners, edges and centre. Leaving out the centre below takes one
  // quad away, which gives 32.
  EXPECT_EQ(img->mesh().currentVertCount(), 36);
  std::vector<float> xs;
  for (auto& v : img->mesh().vertices()) xs.push_back(v.position.x);
  EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), -50);
  EXPECT_NE(std::find(xs.begin(), xs.end(), -40.0f), xs.end()) << "the left border keeps 10 units";
  EXPECT_NE(std::find(xs.begin(), xs.end(), 40.0f), xs.end());
  img->SetFillCenter(false);
  te.Step();
  EXPECT_EQ(img->mesh().currentVertCount(), 32);

  // Simple with trimmed padding and a kept aspect: a 20 × 10 sprite (padding 5 left) in 100 × 100.
  auto padded = Sprite::Create(atlas, {0, 0, 15, 10}, {10, 5});
  // The 15 × 10 rect is the trimmed part; with 5 on the left the sprite counts as 20 × 10, which
  // sets the 2 : 1 aspect.
  padded->SetPadding({5, 0, 0, 0});
  img->SetSprite(padded);
  img->SetType(Image::Simple);
  img->rectTransform()->SetSizeDelta({100, 100});
  img->SetPreserveAspect(true);
  te.Step();
  Vector4 d = img->GetDrawingDimensions(true);
  EXPECT_FLOAT_EQ(d.x, -25);  // 100 × 50 box from −50; the left quarter is padding
  EXPECT_FLOAT_EQ(d.y, -25);
  EXPECT_FLOAT_EQ(d.z, 50);
  EXPECT_FLOAT_EQ(d.w, 25);

  img->SetNativeSize();
  // Native size includes the padding: 15 + 5 = 20 wide.
  EXPECT_EQ(img->rectTransform()->sizeDelta(), (Vector2{20, 10}));

  // Filled, horizontally from the right, by 30 %.
  img->SetSprite(Sprite::Create(atlas, {0, 0, 100, 10}, {50, 5}));
  img->SetType(Image::Filled);
  // The same image runs through all the parts of this test, so settings carry over until they are
  // set again.
  img->SetPreserveAspect(false);
  img->SetFillOrigin(1);
  img->SetFillAmount(0.3f);
  img->rectTransform()->SetSizeDelta({100, 10});
  te.Step();
  ASSERT_EQ(img->mesh().currentVertCount(), 4);
  // The fill keeps the right 30 of 100 units, so its left edge is at 50 − 30 = 20, and the uv is
  // cut to match, starting at pixel 70 of the atlas.
  EXPECT_FLOAT_EQ(img->mesh().GetVert(0).position.x, 20);
  EXPECT_NEAR(img->mesh().GetVert(0).uv0.x, 70.0f / 256, 1e-6);

  // Tiled: 32-unit tiles over 80 × 32 → three tiles, the last cut to 16 with half its uv.
  img->SetSprite(Sprite::Create(atlas, {0, 0, 32, 32}, {16, 16}));
  // The centre fill is still off from the sliced part; a sprite without borders is tiled all the
  // same.
  img->SetType(Image::Tiled);
  img->rectTransform()->SetSizeDelta({80, 32});
  te.Step();
  ASSERT_EQ(img->mesh().currentVertCount(), 12);
  // Vertex 9 is the upper right of the third quad: 80 / 32 = 2.5 tiles, so that one ends at the
  // rect's edge, 40, after 16 of its 32 pixels.
  EXPECT_FLOAT_EQ(img->mesh().GetVert(9).position.x, 40);
  EXPECT_NEAR(img->mesh().GetVert(9).uv0.x, 16.0f / 256, 1e-6);
}
