// Cameras drawing the scene: viewport rectangles, canvases drawn where their render mode puts them
// (overlays on top of the screen, camera canvases in their camera's picture and target, world
// canvases through every camera's projection), sprite renderers and skeleton meshes sorted by
// sorting order and distance. Goldens in tests/render/golden/.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/anim/SkeletonComponents.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/input/GraphicRaycast.h"
#include "engine/ui/RectMask2D.h"
#include "tests/engine/anim/SkeletonFixture.h"
#include "tests/render/kit/RenderTestKit.h"
#include "tests/testkit/TestKit.h"

namespace {

using namespace engine;
using engine::render::Renderer;
using rendertest::Near;

using rendertest::kBlue, rendertest::kGreen, rendertest::kRed, rendertest::kYellow;

using rendertest::Pattern;

class CameraPass : public rendertest::FrameTest {
 protected:
  Camera* MakeCamera(const char* name, Vector3 at, Color background, float depth) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* camera = go->AddComponent<Camera>();
    camera->backgroundColor = background;
    camera->SetDepth(depth);
    return camera;
  }
  // A root canvas in `mode`; a world canvas is `size` units wide at 100 canvas units per world unit.
  Canvas* MakeCanvas(const char* name, RenderMode mode, Camera* camera = nullptr, Vector2 size = {}) {
    GameObject* go = GameObject::Create(name, true);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->SetRenderMode(mode);
    canvas->worldCamera = camera;
    if (mode == RenderMode::WorldSpace) {
      go->rectTransform()->SetSizeDelta(size * 100);
      go->transform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    }
    return canvas;
  }
  Image* AddImage(Canvas* canvas, Vector2 anchor, Vector2 pos, Vector2 size, Color color) {
    GameObject* go = GameObject::Create("image", true);
    go->transform()->SetParent(canvas->transform(), false);
    go->rectTransform()->SetAnchorMin(anchor);
    go->rectTransform()->SetAnchorMax(anchor);
    go->rectTransform()->SetSizeDelta(size);
    go->rectTransform()->SetAnchoredPosition(pos);
    auto* image = go->AddComponent<Image>();
    image->SetColor(color);
    return image;
  }
  SpriteRenderer* MakeSprite(const char* name, Vector3 at, std::shared_ptr<Texture2D> picture, float ppu, int order) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* sprite = go->AddComponent<SpriteRenderer>();
    sprite->SetSprite(Sprite::Create(picture, {0, 0, static_cast<float>(picture->width()), static_cast<float>(picture->height())},
                                     {static_cast<float>(picture->width()) / 2, static_cast<float>(picture->height()) / 2}, ppu));
    sprite->sortingOrder = order;
    return sprite;
  }
};

TEST_F(CameraPass, ViewportsWorldCanvasesCameraCanvasesSpritesAndOverlays) {
  // Left half: a perspective camera; right half: an orthographic one, both 10 units behind the origin.
  Camera* left = MakeCamera("Main Camera", {0, 0, -10}, {0.08f, 0.1f, 0.2f, 1}, 0);
  left->SetRect({0, 0, 0.5f, 1});
  left->fieldOfView = 30;
  Camera* right = MakeCamera("side", {0, 0, -10}, {0.08f, 0.18f, 0.1f, 1}, 1);
  right->SetRect({0.5f, 0, 0.5f, 1});
  right->orthographic = true;
  right->orthographicSize = 3;

  // A world canvas turned 40° about y: a trapezoid in perspective, a narrower rectangle in the other.
  Canvas* world = MakeCanvas("world", RenderMode::WorldSpace, nullptr, {4, 3});
  world->transform()->SetLocalRotation(Quaternion::Euler(0, 40, 0));
  AddImage(world, {0.5f, 0.5f}, {0, 0}, {400, 300}, {1, 1, 1, 1})->SetSprite(
      Sprite::Create(Pattern(32, 24), {0, 0, 32, 24}, {16, 12}));
  // A sprite nearer the cameras and sorted above, partly over the canvas; one behind and sorted
  // below it is hidden where the canvas covers it.
  MakeSprite("front", {1.2f, -0.8f, -2}, rendertest::Solid(8, 8, kRed), 6, 1);
  MakeSprite("back", {-1.5f, 1.2f, 1}, rendertest::Solid(8, 8, kYellow), 4, 0);
  // The right camera's own canvas: a bar along its viewport's top edge.
  Canvas* onRight = MakeCanvas("camera canvas", RenderMode::ScreenSpaceCamera, right);
  AddImage(onRight, {0.5f, 1}, {0, -8}, {70, 10}, {0.2f, 0.9f, 0.9f, 1});
  // An overlay across both halves at the bottom: over everything.
  Canvas* overlay = MakeCanvas("overlay", RenderMode::ScreenSpaceOverlay);
  AddImage(overlay, {0.5f, 0}, {0, 12}, {120, 14}, {0.9f, 0.5f, 0.1f, 0.85f});

  auto shot = Screenshot();
  // The camera canvas is laid over the right camera's viewport, in its pixels.
  auto* rect = onRight->gameObject()->rectTransform();
  EXPECT_FLOAT_EQ(rect->rect().width, 80);
  EXPECT_FLOAT_EQ(rect->rect().height, 120);
  EXPECT_TRUE(rendertest::MatchesGolden(*shot, "cameras_canvases_sprites"));
}

TEST_F(CameraPass, ACamerasTargetCarriesItsCanvasButNotTheOverlays) {
  MakeCamera("Main Camera", {0, 0, -10}, {0, 0, 0, 1}, 0);
  auto target = RenderTexture::Create(80, 60);
  Camera* capture = MakeCamera("capture", {0, 0, -10}, {0, 0, 1, 1}, 1);
  capture->SetTargetTexture(target);
  Canvas* ui = MakeCanvas("captured UI", RenderMode::ScreenSpaceCamera, capture);
  AddImage(ui, {0, 0}, {10, 10}, {20, 20}, {0, 1, 0, 1});  // lower-left corner of the target
  Canvas* overlay = MakeCanvas("overlay", RenderMode::ScreenSpaceOverlay);
  AddImage(overlay, {0.5f, 0.5f}, {0, 0}, {40, 40}, {1, 0, 0, 1});
  auto screen = Screenshot();

  auto picture = Texture2D::Create(1, 1);
  ASSERT_TRUE(target->ReadPixels(*picture));
  EXPECT_TRUE(Near(picture->GetPixel32(10, 10), kGreen));   // the canvas, laid over the target's pixels
  EXPECT_TRUE(Near(picture->GetPixel32(30, 30), kBlue));    // the camera's background
  EXPECT_TRUE(Near(picture->GetPixel32(79, 59), kBlue));    // no overlay in the capture
  EXPECT_TRUE(Near(screen->GetPixel32(80, 60), kRed));      // the overlay is on the screen
  EXPECT_TRUE(Near(screen->GetPixel32(10, 10), Color32{0, 0, 0, 255}));  // the captured canvas is not
  EXPECT_FLOAT_EQ(ui->gameObject()->rectTransform()->rect().width, 80);

  // Without its camera the canvas is an overlay, laid over the screen.
  capture->SetEnabled(false);
  screen = Screenshot();
  EXPECT_TRUE(Near(screen->GetPixel32(10, 10), kGreen));
  EXPECT_FLOAT_EQ(ui->gameObject()->rectTransform()->rect().width, 160);
}

TEST_F(CameraPass, AMaskOnACameraCanvasClipsWhereTheCanvasIsDrawn) {
  // A perspective camera in the right half: the canvas's clip rectangle is projected to its viewport.
  Camera* camera = MakeCamera("Main Camera", {3, 1, -20}, {0, 0, 0, 1}, 0);
  camera->SetRect({0.5f, 0, 0.5f, 1});
  Canvas* canvas = MakeCanvas("camera canvas", RenderMode::ScreenSpaceCamera, camera);
  canvas->planeDistance = 50;
  Image* window = AddImage(canvas, {0.5f, 0.5f}, {0, 0}, {40, 40}, {0, 0, 0, 0});
  window->gameObject()->AddComponent<RectMask2D>();
  GameObject* wide = GameObject::Create("wide", true);
  wide->transform()->SetParent(window->transform(), false);
  wide->rectTransform()->SetSizeDelta({70, 20});
  wide->AddComponent<Image>()->SetColor({1, 0, 0, 1});
  auto shot = Screenshot();
  // The window is 40 × 40 viewport pixels around the viewport's centre (120, 60).
  EXPECT_TRUE(Near(shot->GetPixel32(120 + 18, 60), kRed));
  EXPECT_TRUE(Near(shot->GetPixel32(120 - 18, 60), kRed));
  EXPECT_TRUE(Near(shot->GetPixel32(120 + 23, 60), Color32{0, 0, 0, 255}));
  EXPECT_TRUE(Near(shot->GetPixel32(120 - 23, 60), Color32{0, 0, 0, 255}));
  EXPECT_TRUE(Near(shot->GetPixel32(120, 60 + 12), Color32{0, 0, 0, 255}));
}

TEST_F(CameraPass, PointersHitACameraCanvasWhereItIsDrawn) {
  // A turned camera in the left half: raycasts through it meet the canvas on the pixels it covers.
  Camera* camera = MakeCamera("Main Camera", {2, -1, -8}, {0, 0, 0, 1}, 0);
  camera->transform()->SetLocalRotation(Quaternion::Euler(10, 25, 0));
  camera->SetRect({0, 0, 0.5f, 1});
  Canvas* canvas = MakeCanvas("camera canvas", RenderMode::ScreenSpaceCamera, camera);
  Image* target = AddImage(canvas, {0, 0}, {25, 30}, {20, 16}, {1, 0, 0, 1});  // viewport pixels 15..35 × 22..38
  auto shot = Screenshot();
  EXPECT_TRUE(Near(shot->GetPixel32(25, 30), kRed));
  EXPECT_TRUE(Near(shot->GetPixel32(25, 42), Color32{0, 0, 0, 255}));
  std::vector<RaycastResult> hits;
  GraphicRaycast::Raycast({25, 30}, hits);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject.get(), target->gameObject());
  GraphicRaycast::Raycast({25, 42}, hits);
  EXPECT_TRUE(hits.empty());
}

TEST_F(CameraPass, SpriteRenderersDrawWithTheirOwnOrSharedMaterial) {
  Camera* camera = MakeCamera("Main Camera", {0, 0, -10}, {0, 0, 0, 1}, 0);
  camera->orthographic = true;
  camera->orthographicSize = 2;  // 30 px a unit
  auto shared = std::make_shared<Material>("UI/TGUIGraphic");
  SpriteRenderer* plain = MakeSprite("plain", {-1, 0, 0}, rendertest::Solid(4, 4, kRed), 4, 0);
  SpriteRenderer* greyed = MakeSprite("greyed", {1, 0, 0}, rendertest::Solid(4, 4, kRed), 4, 0);
  plain->SetSharedMaterial(shared);
  greyed->SetSharedMaterial(shared);
  greyed->material()->EnableKeyword("_GRAY");  // its own copy only
  auto shot = Screenshot();
  EXPECT_TRUE(Near(shot->GetPixel32(80 - 30, 60), kRed));
  EXPECT_TRUE(Near(shot->GetPixel32(80 + 30, 60), Color32{76, 76, 76, 255}));  // red's luminance
}

TEST_F(CameraPass, ViewportsClearOnlyTheirRectangleAndShiftTheirPicture) {
  Camera* camera = MakeCamera("Main Camera", {0, 0, -10}, {0, 0, 1, 1}, 0);
  camera->orthographic = true;
  camera->orthographicSize = 1;
  MakeSprite("dot", {0, 0, 0}, rendertest::Solid(4, 4, kRed), 20, 0);  // 0.2 units: 12 px at 60 px a unit
  Screenshot();
  // Shaken as a camera shake does: the viewport moves by a tenth of the screen, whole size.
  camera->SetRect({0.1f, 0.1f, 1, 1});
  renderer.Begin(nullptr, Color{0, 1, 0, 1});
  renderer.End();
  auto shot = Screenshot();
  EXPECT_TRUE(Near(shot->GetPixel32(80 + 16, 60 + 12), kRed));   // the dot moved with the viewport
  EXPECT_TRUE(Near(shot->GetPixel32(80, 60), kBlue));
  EXPECT_TRUE(Near(shot->GetPixel32(5, 5), kGreen));              // outside the viewport: not cleared
  EXPECT_TRUE(Near(shot->GetPixel32(20, 20), kBlue));
}

TEST_F(CameraPass, SkeletonMeshesAndSpritesDrawInSortingOrder) {
  Camera* camera = MakeCamera("Main Camera", {0, 0, -10}, {0, 0, 0, 1}, 0);
  camera->orthographic = true;
  camera->orthographicSize = 2;  // 30 px a unit
  auto atlas = skeltest::MakeAtlas();
  auto page = atlas->GetSprite("hand")->texture();
  for (int y = 0; y < page->height(); ++y)
    for (int x = 0; x < page->width(); ++x) page->SetPixel32(x, y, kGreen);
  page->Apply();
  auto data = SkeletonData::Parse(skeltest::kTwoBones, atlas);
  GameObject* go = GameObject::Create("hero");
  go->SetActive(false);
  auto* skeleton = go->AddComponent<SkeletonAnimation>();
  skeleton->skeletonDataAsset = data;
  skeleton->meshScale = 0.1f;  // the hand: 0.4 × 0.2 units around (1, 0), turned 90°
  go->transform()->SetLocalScale({2, 2, 1});
  go->SetActive(true);
  // A sprite at the same place: under the skeleton while it sorts lower, over it when higher.
  SpriteRenderer* cover = MakeSprite("cover", {2, 0, 0}, rendertest::Solid(8, 8, kRed), 4, 0);  // 2 units square
  cover->sortingOrder = -1;
  auto shot = Screenshot();
  // The hand's centre is 2 units right of the screen's centre: (80 + 60, 60); it is 0.8 units long.
  EXPECT_TRUE(Near(shot->GetPixel32(140, 60), kGreen));
  EXPECT_TRUE(Near(shot->GetPixel32(140, 85), kRed));  // the cover shows beyond the hand
  cover->sortingOrder = 5;
  EXPECT_TRUE(Near(Screenshot()->GetPixel32(140, 60), kRed));
  skeleton->sortingOrder = 6;
  EXPECT_TRUE(Near(Screenshot()->GetPixel32(140, 60), kGreen));
}

}  // namespace
