// Whole screens drawn headless and compared with golden pictures (tests/render/golden/). A failing
// comparison leaves the picture and the difference in <build>/test-output/render/.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Graphics.h"
#include "engine/RawImage.h"
#include "engine/RectTransform.h"
#include "engine/Sprite.h"
#include "engine/text/Font.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "tests/render/kit/RenderTestKit.h"
#include "tests/testkit/TestKit.h"

namespace {

using namespace engine;
using engine::render::Renderer;

using rendertest::Pattern;

class ScreenGolden : public rendertest::FrameTest {
 protected:
  ScreenGolden() { GameObject::Create("Main Camera")->AddComponent<Camera>()->backgroundColor = {0.1f, 0.1f, 0.12f, 1}; }

  GameObject* Child(GameObject* parent, const char* name, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    go->rectTransform()->SetSizeDelta(size);
    go->rectTransform()->SetAnchoredPosition(pos);
    return go;
  }
};

TEST_F(ScreenGolden, ImagesSlicedImagesGreyAndNestedCanvases) {
  GameObject* root = GameObject::Create("UIRoot", true);
  root->AddComponent<Canvas>();
  auto picture = Pattern(32, 32);
  Child(root, "simple", {-50, 25}, {48, 48})->AddComponent<Image>()->SetSprite(Sprite::Create(picture, {0, 0, 32, 32}, {16, 16}));
  auto* sliced = Child(root, "sliced", {20, 25}, {80, 40})->AddComponent<Image>();
  sliced->SetSprite(Sprite::Create(picture, {0, 0, 32, 32}, {16, 16}, 100, {6, 6, 6, 6}));
  sliced->SetType(Image::Sliced);
  auto* raw = Child(root, "raw", {-50, -30}, {48, 32})->AddComponent<RawImage>();
  raw->SetTexture(Pattern(16, 8));
  auto grey = std::make_shared<Material>("UI/TGUIGraphic");
  grey->EnableKeyword("_GRAY");
  auto* greyed = Child(root, "grey", {10, -30}, {40, 32})->AddComponent<Image>();
  greyed->SetSprite(Sprite::Create(picture, {0, 0, 32, 32}, {16, 16}));
  greyed->SetMaterial(grey);
  GameObject* faded = Child(root, "faded", {55, -30}, {30, 30});
  faded->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  Child(faded, "dot", {0, 0}, {30, 30})->AddComponent<Image>()->SetColor({1, 0.4f, 0, 1});
  // A nested canvas sorted above its parent draws last, although it comes first in the tree.
  GameObject* popup = Child(root, "popup", {-20, 0}, {40, 40});
  popup->transform()->SetSiblingIndex(0);
  auto* popupCanvas = popup->AddComponent<Canvas>();
  popupCanvas->SetOverrideSorting(true);
  popupCanvas->SetSortingOrder(3);
  Child(popup, "badge", {0, 0}, {24, 24})->AddComponent<Image>()->SetColor({0.2f, 0.9f, 0.3f, 0.8f});

  EXPECT_TRUE(rendertest::MatchesGolden(*Screenshot(), "ui_images"));
}

TEST_F(ScreenGolden, LatinAndCjkTextFromTheGlyphAtlas) {
  std::string error;
  auto readFont = [&](const char* file) {
    std::string bytes = testkit::ReadFile(file);
    return Font::FromFaceFile(file, Bytes(bytes.begin(), bytes.end()), 0, &error);
  };
  auto latin = readFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto cjk = readFont("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  ASSERT_TRUE(latin && cjk) << error;
  latin->AddFallback(cjk);

  GameObject* root = GameObject::Create("UIRoot", true);
  root->AddComponent<Canvas>();
  auto line = [&](const char* text, int size, Color color, float y) {
    auto* t = Child(root, "text", {0, y}, {150, 30})->AddComponent<Text>();
    t->SetFont(latin);
    t->SetFontSize(size);
    t->SetColor(color);
    t->SetText(text);
  };
  line("Redoubt 12:30 Wg", 16, {1, 1, 1, 1}, 40);
  line("二维码 分享 更新", 18, {1, 0.85f, 0.3f, 1}, 5);
  Screenshot();
  long fullUploads = renderer.stats().fullUploads;
  // A text with new glyphs a frame later: they go up as regions of the atlas, not as a whole picture.
  line("Mixed 混排 <b>text</b>", 14, {0.5f, 0.8f, 1, 1}, -35);
  auto shot = Screenshot();
  EXPECT_GT(renderer.stats().regionUploads, 0);
  EXPECT_EQ(renderer.stats().fullUploads, fullUploads);
  EXPECT_TRUE(rendertest::MatchesGolden(*shot, "text_latin_cjk"));
}

TEST_F(ScreenGolden, RectMasksClipImagesAndTextNestedMasksIntersect) {
  std::string error;
  std::string bytes = testkit::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto font = Font::FromFaceFile("DejaVuSans.ttf", Bytes(bytes.begin(), bytes.end()), 0, &error);
  ASSERT_TRUE(font) << error;
  GameObject* root = GameObject::Create("UIRoot", true);
  root->AddComponent<Canvas>();
  // A list viewport (a mask) scrolled so that its rows are cut at both edges.
  GameObject* viewport = Child(root, "viewport", {-30, 0}, {80, 70});
  viewport->AddComponent<RectMask2D>();
  auto picture = Pattern(32, 32);
  for (int row = 0; row < 4; ++row) {
    float y = 38 - 26.0f * static_cast<float>(row);
    Child(viewport, "icon", {-28, y}, {22, 22})->AddComponent<Image>()->SetSprite(Sprite::Create(picture, {0, 0, 32, 32}, {16, 16}));
    auto* label = Child(viewport, "label", {14, y}, {60, 22})->AddComponent<Text>();
    label->SetFont(font);
    label->SetFontSize(14);
    label->SetText("Row " + std::to_string(row + 1) + " wide");
  }
  // A second mask inside the first, reaching out of it on the right: only the overlap shows.
  GameObject* inner = Child(viewport, "inner", {30, -10}, {40, 30});
  inner->AddComponent<RectMask2D>();
  Child(inner, "band", {0, 0}, {120, 60})->AddComponent<Image>()->SetColor({0.9f, 0.3f, 0.6f, 0.9f});
  // Unmasked, beside them: drawn whole.
  Child(root, "free", {55, 0}, {30, 90})->AddComponent<Image>()->SetColor({0.3f, 0.7f, 1, 1});

  auto shot = Screenshot();
  // The viewport spans x 10..90, y 25..95 on the 160 × 120 screen: the first row's icon is cut at its
  // top edge, the band at its right edge.
  constexpr Color32 background{26, 26, 31, 255};
  EXPECT_FALSE(rendertest::Near(shot->GetPixel32(23, 94), background));
  EXPECT_TRUE(rendertest::Near(shot->GetPixel32(23, 96), background));
  EXPECT_FALSE(rendertest::Near(shot->GetPixel32(88, 45), background));
  EXPECT_TRUE(rendertest::Near(shot->GetPixel32(92, 45), background));
  EXPECT_TRUE(rendertest::MatchesGolden(*shot, "rect_masks"));
}

TEST_F(ScreenGolden, ClippedDrawsInARenderTargetThroughAPostProcess) {
  auto target = RenderTexture::Create(96, 64);
  auto* camera = GameObject::Create("offscreen")->AddComponent<Camera>();
  camera->SetTargetTexture(target);
  camera->SetDepth(2);
  camera->backgroundColor = {0, 0, 0, 0};
  auto picture = Pattern(24, 24);
  renderer.AddSceneDrawer([&](Renderer& r, const Camera& c) {
    if (&c != camera) return;
    auto bg = rendertest::Quad(0, 0, 96, 64, {40, 60, 90, 255});
    r.Draw({.vertices = bg});
    // A wide picture clipped to a window, then a half-transparent one over the clip's edge.
    auto wide = rendertest::Quad(4, 8, 88, 48);
    r.Draw({.texture = picture.get(), .vertices = wide, .clip = engine::render::ClipRect{16, 16, 40, 32}});
    auto over = rendertest::Quad(44, 20, 40, 30, {255, 80, 80, 150});
    r.Draw({.vertices = over});
  });
  // A post-process step that turns it grey through the kit's shader.
  Material grey("UI/TGUIGraphic");
  grey.EnableKeyword("_GRAY2");
  camera->AddPostProcess([&](const RenderTexture& source, RenderTexture* destination) {
    Graphics::Blit(&source, destination, &grey, 0);
  });
  test.Step();
  auto shot = Texture2D::Create(1, 1);
  ASSERT_TRUE(target->ReadPixels(*shot));
  EXPECT_TRUE(rendertest::MatchesGolden(*shot, "target_clip_postprocess"));
}

}  // namespace
