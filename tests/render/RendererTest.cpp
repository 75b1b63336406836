// The renderer core, drawn headless and read back.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Graphics.h"
#include "tests/render/kit/RenderTestKit.h"
#include "tests/testkit/TestKit.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Material;
using engine::RenderTexture;
using engine::Texture2D;
using engine::render::ClipRect;
using engine::render::DrawItem;
using engine::render::Renderer;
using rendertest::Near;
using rendertest::Quad;
using rendertest::Solid;

using rendertest::kBlack, rendertest::kBlue, rendertest::kRed, rendertest::kWhite;

// Draws small scenes with the renderer on a headless context and checks both the pixels and the
// renderer's counters. Tests hand their items to Shot, which runs one Begin, Draw, End round on a
// cleared 64 × 32 screen and reads it back; the camera and screen-size tests go through
// RenderFrame instead. The counters in stats() add up over rounds, so a test that wants the count
// of a single round resets them first. The fixture sets the global screen size and puts it back to
// 0 × 0, so the size does not carry over to the next test.
class RendererTest : public ::testing::Test {
 protected:
  // The renderer is built before the size is set, so it has to pick up the screen size when it
  // draws, not when it is constructed.
  RendererTest() : renderer(rendertest::Context()) { engine::Screen::SetSize(64, 32); }
  ~RendererTest() override { engine::Screen::SetSize(0, 0); }

  // Draws items onto a cleared screen and reads it back.
  Texture2D& Shot(const std::vector<DrawItem>& items, Color clear = {0, 0, 0, 1}) {
    // A null target means the screen. Begin clears it, so a shot shows nothing of the one before.
    renderer.Begin(nullptr, clear);
    for (auto& item : items) renderer.Draw(item);
    renderer.End();
    // The starting size does not matter: ReadScreen resizes the picture to the screen.
    shots.push_back(Texture2D::Create(1, 1));
    EXPECT_TRUE(renderer.ReadScreen(*shots.back()));
    return *shots.back();
  }
  // Owns the pictures behind the references that Shot returns. The vector may move its pointers as
  // it grows, but the pictures stay where they are, so a test can hold several shots at once.
  std::vector<std::shared_ptr<Texture2D>> shots;

  testkit::TestEngine test;
  // Declared last, so it is destroyed first, while the engine and the pictures still exist.
  Renderer renderer;
};

TEST_F(RendererTest, PicturesAndTargetsAreBottomRowFirstWithoutAnyFlip) {
  // A picture whose bottom row is red and top row blue, drawn over the whole screen.
  auto picture = Texture2D::Create(2, 2);
  picture->SetPixel32(0, 0, kRed);
  picture->SetPixel32(1, 0, kRed);
  picture->SetPixel32(0, 1, kBlue);
  picture->SetPixel32(1, 1, kBlue);
  auto full = Quad(0, 0, 64, 32);
  Texture2D& shot = Shot({{.texture = picture.get(), .vertices = full}});
  ASSERT_EQ(shot.width(), 64);
  ASSERT_EQ(shot.height(), 32);
  // Rows 2 and 29 lie near the edges, well away from the middle of the screen, where filtering
  // between the two texel rows could mix red and blue.
  EXPECT_TRUE(Near(shot.GetPixel32(10, 2), kRed));
  EXPECT_TRUE(Near(shot.GetPixel32(10, 29), kBlue));

  // Vertex y counts up from the bottom: a quad over the lower half fills rows 0..15.
  auto lower = Quad(0, 0, 64, 16, kWhite);
  Texture2D& half = Shot({{.vertices = lower}});
  EXPECT_TRUE(Near(half.GetPixel32(5, 0), kWhite));
  // Rows 15 and 16 straddle the quad's upper edge at y 16, so an error of a single row shows.
  EXPECT_TRUE(Near(half.GetPixel32(5, 15), kWhite));
  EXPECT_TRUE(Near(half.GetPixel32(5, 16), kBlack));
}

TEST_F(RendererTest, BlendsStraightAlphaAsTheUiExpects) {
  auto full = Quad(0, 0, 64, 32, {255, 255, 255, 128});
  Texture2D& shot = Shot({{.vertices = full}}, {0, 0, 0, 1});
  // White at 128/255 over black gives 128 in each colour channel, while alpha comes out full:
  // 128/255 + 1 × 127/255 = 1.
  EXPECT_TRUE(Near(shot.GetPixel32(3, 3), {128, 128, 128, 255}));
  // Over a transparent target the alpha adds up as coverage: 0.5 + 0 × 0.5.
  Texture2D& onClear = Shot({{.vertices = full}}, {0, 0, 0, 0});
  // If the source alpha were also multiplied by itself, as the colours are, this would read about
  // 64 instead of 128.
  EXPECT_TRUE(Near(onClear.GetPixel32(3, 3), {128, 128, 128, 128}));
}

// Neighbouring items that share material, texture and clip go out as one draw call. Items are not
// regrouped to save calls: "a, b, a" must stay at three, since moving the second a ahead of b
// would change what covers what where they overlap.
TEST_F(RendererTest, BatchesRunsOfMaterialTextureAndClipInDrawOrder) {
  auto a = Solid(4, 4, kRed), b = Solid(4, 4, kBlue);
  Material grey("UI/TGUIGraphic");
  grey.EnableKeyword("_GRAY");
  auto q = Quad(0, 0, 8, 8);
  ClipRect left{0, 0, 32, 32}, right{32, 0, 32, 32};
  struct Case {
    const char* what;
    std::vector<DrawItem> items;
    long drawCalls;
  } cases[] = {
      {"one texture", {{.texture = a.get(), .vertices = q}, {.texture = a.get(), .vertices = q}, {.texture = a.get(), .vertices = q}}, 1},
      {"a, b, a", {{.texture = a.get(), .vertices = q}, {.texture = b.get(), .vertices = q}, {.texture = a.get(), .vertices = q}}, 3},
      {"a, a, b, b", {{.texture = a.get(), .vertices = q}, {.texture = a.get(), .vertices = q}, {.texture = b.get(), .vertices = q}, {.texture = b.get(), .vertices = q}}, 2},
      {"material change", {{.texture = a.get(), .vertices = q}, {.material = &grey, .texture = a.get(), .vertices = q}}, 2},
      {"clip change", {{.texture = a.get(), .vertices = q, .clip = left}, {.texture = a.get(), .vertices = q, .clip = left}, {.texture = a.get(), .vertices = q, .clip = right}}, 2},
      {"nothing to draw", {{.texture = a.get(), .vertices = {}}}, 0},
  };
  for (auto& c : cases) {
    // Counts add up across shots, so each case starts from zero.
    renderer.stats().Reset();
    Shot(c.items);
    EXPECT_EQ(renderer.stats().drawCalls, c.drawCalls) << c.what;
  }
}

// The rectangle {8, 4, 16, 8} is x, y, width, height from the bottom left, so it keeps columns
// 8..23 and rows 4..11.
TEST_F(RendererTest, ClipsByScissorInTargetPixels) {
  auto full = Quad(0, 0, 64, 32, kWhite);
  Texture2D& shot = Shot({{.vertices = full, .clip = ClipRect{8, 4, 16, 8}}});
  // The first and the last pixel inside the clip, at opposite corners.
  EXPECT_TRUE(Near(shot.GetPixel32(8, 4), kWhite));
  EXPECT_TRUE(Near(shot.GetPixel32(23, 11), kWhite));
  // One pixel beyond the left, right, lower and upper edge in turn, then a point far outside.
  for (auto [x, y] : {std::pair{7, 4}, {24, 4}, {8, 3}, {8, 12}, {40, 20}}) EXPECT_TRUE(Near(shot.GetPixel32(x, y), kBlack)) << x << "," << y;
}

// The texture's pixels live twice, in the Texture2D and on the GPU. The counters, left to run on
// without a reset here, show when the second copy is brought up to date.
TEST_F(RendererTest, UploadsOnceThenOnlyTheMarkedRegions) {
  auto atlas = Solid(16, 16, kRed);
  auto full = Quad(0, 0, 64, 32);
  Shot({{.texture = atlas.get(), .vertices = full}});
  Shot({{.texture = atlas.get(), .vertices = full}});
  // Two shots but one upload: the second draws from the copy already on the GPU.
  EXPECT_EQ(renderer.stats().fullUploads, 1);
  EXPECT_EQ(renderer.stats().regionUploads, 0);

  // An unmarked change stays off the GPU; a marked region goes up alone.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) atlas->SetPixel32(x, y, kBlue);
  Texture2D& stale = Shot({{.texture = atlas.get(), .vertices = full}});
  // The 16 texel rows cover 32 screen rows, so screen row 4 shows texel row 2. That row is blue in
  // memory by now but still red on the GPU.
  EXPECT_TRUE(Near(stale.GetPixel32(32, 4), kRed));
  atlas->ApplyRegion(0, 0, 16, 8);
  Texture2D& fresh = Shot({{.texture = atlas.get(), .vertices = full}});
  EXPECT_EQ(renderer.stats().fullUploads, 1);
  EXPECT_EQ(renderer.stats().regionUploads, 1);
  EXPECT_TRUE(Near(fresh.GetPixel32(32, 4), kBlue));
  // Screen row 28 shows texel row 14, outside the marked rows 0..7, so it keeps its red.
  EXPECT_TRUE(Near(fresh.GetPixel32(32, 28), kRed));

  // A new size is a new picture.
  atlas->Reinitialize(8, 8);
  Shot({{.texture = atlas.get(), .vertices = full}});
  // The old GPU copy has the wrong size for a region update, so the whole picture goes up again,
  // with no ApplyRegion call needed.
  EXPECT_EQ(renderer.stats().fullUploads, 2);
}

TEST_F(RendererTest, KitShaderKeywordsAndTheirVariants) {
  auto picture = Solid(4, 4, {200, 40, 40, 255});
  auto full = Quad(0, 0, 64, 32);
  Material plain("UI/TGUIGraphic"), grey("UI/TGUIGraphic"), grey2("UI/TGUIGraphic"), split("UI/TGUIGraphic"),
      masked("UI/TGUIGraphic");
  grey.EnableKeyword("_GRAY");
  grey2.EnableKeyword("_GRAY2");
  split.EnableKeyword("_ALPHASPLIT");
  split.SetTexture("_AlphaTex", Solid(4, 4, {64, 0, 0, 255}));  // alpha from its red channel
  masked.EnableKeyword("_SELF_MASK");
  auto mask = Texture2D::Create(2, 1);  // left half transparent
  // Only the right texel is written; the left one keeps what Create gave it.
  mask->SetPixel32(1, 0, kWhite);
  masked.SetTexture("_SelfMask", mask);

  // Draws the same picture with a given material. The references it returns stay valid over later
  // calls, because the shots are kept by the fixture.
  auto draw = [&](const Material& m) -> Texture2D& { return Shot({{.material = &m, .texture = picture.get(), .vertices = full}}); };
  EXPECT_TRUE(Near(draw(plain).GetPixel32(5, 5), {200, 40, 40, 255}));
  // Luminance 0.299 × 200 + 0.587 × 40 + 0.114 × 40 = 87.8; the second mode is darker.
  Color32 g1 = draw(grey).GetPixel32(5, 5), g2 = draw(grey2).GetPixel32(5, 5);
  EXPECT_TRUE(Near(g1, {88, 88, 88, 255}));
  EXPECT_EQ(g2.r, g2.g);
  // Only the relation is checked for the second mode: still grey, and more than 20 levels darker
  // than the first, so below about 68.
  EXPECT_LT(g2.r, g1.r - 20);
  EXPECT_TRUE(Near(draw(split).GetPixel32(5, 5), {50, 10, 10, 255}, 3));  // 200 × 64/255 over black
  Texture2D& m = draw(masked);
  // Columns 2 and 61 sit near the outer edges, clear of the middle, where the mask's two texels
  // may be filtered together.
  EXPECT_TRUE(Near(m.GetPixel32(2, 5), kBlack));
  EXPECT_TRUE(Near(m.GetPixel32(61, 5), {200, 40, 40, 255}));

  // Variants are compiled once per keyword set; keywords the shader does not know make none.
  size_t before = renderer.shaders().compiledVariants();
  Material noisy("UI/TGUIGraphic");
  noisy.EnableKeyword("_GRAY");
  // The unknown keyword has to be dropped before the variant is looked up. If it were part of the
  // key, this material would compile a second copy of the _GRAY variant.
  noisy.EnableKeyword("SOMETHING_ELSE");
  draw(noisy);
  draw(grey);
  EXPECT_EQ(renderer.shaders().compiledVariants(), before);
}

TEST_F(RendererTest, TextShadersTakeCoverageFromTheAtlasAlpha) {
  // Left column: alpha 255 (inside the glyph), right column: alpha 0.
  auto atlas = Texture2D::Create(2, 1);
  // The atlas colour is black on purpose: a shader that multiplied it in would draw black instead
  // of the green of the vertices.
  atlas->SetPixel32(0, 0, {0, 0, 0, 255});
  atlas->SetPixel32(1, 0, {0, 0, 0, 0});
  auto full = Quad(0, 0, 64, 32, {0, 255, 0, 255});
  for (const char* shader : {"UI/Default Font", "UI/TGUIGraphic_Font"}) {
    Material font(shader);
    Texture2D& shot = Shot({{.material = &font, .texture = atlas.get(), .vertices = full}});
    EXPECT_TRUE(Near(shot.GetPixel32(2, 5), {0, 255, 0, 255})) << shader;
    EXPECT_TRUE(Near(shot.GetPixel32(61, 5), kBlack)) << shader;
  }
}

// A batch whose pixels are all known to be opaque may skip blending. That is allowed only if the
// result is the same to the last bit, so this test compares exact bytes, then goes through the
// things that must keep blending on.
TEST_F(RendererTest, OpaqueBatchesDrawWithoutBlendingAndGiveTheSamePixels) {
  // A scaled picture (filtered between texels) over a grey background.
  auto picture = rendertest::Pattern(13, 7);
  auto quad = Quad(3, 2, 50, 27);
  auto unseen = Quad(0, 0, 1, 1, {255, 255, 255, 0});  // translucent, draws nothing visible
  renderer.stats().Reset();
  std::vector<uint8_t> unblended = Shot({{.texture = picture.get(), .vertices = quad}}, {0.5f, 0.5f, 0.5f, 1}).pixels();
  EXPECT_EQ(renderer.stats().unblendedDraws, 1);
  // The same quad in a batch that one translucent item makes blend: not a pixel differs.
  renderer.stats().Reset();
  std::vector<uint8_t> blended =
      Shot({{.texture = picture.get(), .vertices = unseen}, {.texture = picture.get(), .vertices = quad}}, {0.5f, 0.5f, 0.5f, 1}).pixels();
  EXPECT_EQ(renderer.stats().unblendedDraws, 0);
  // One draw call shows that both quads did share a batch, so the opaque one really was drawn with
  // blending on.
  EXPECT_EQ(renderer.stats().drawCalls, 1);
  EXPECT_TRUE(unblended == blended);

  // What can make a pixel translucent keeps blending on.
  auto holed = rendertest::Pattern(13, 7);
  // One texel with alpha 200 is enough to make the whole picture count as translucent.
  holed->SetPixel32(6, 3, {0, 0, 0, 200});
  auto target = RenderTexture::Create(8, 8);
  Material kit("UI/TGUIGraphic"), grey("UI/TGUIGraphic"), masked("UI/TGUIGraphic"), split("UI/TGUIGraphic"),
      font("UI/TGUIGraphic_Font");
  grey.EnableKeyword("_GRAY");
  masked.EnableKeyword("_SELF_MASK");
  split.EnableKeyword("_ALPHASPLIT");
  // Alpha 254 is the nearest value to opaque that still needs blending.
  auto faint = Quad(3, 2, 50, 27, {255, 255, 255, 254});
  struct Case {
    const char* what;
    DrawItem item;
    // The number of draws expected to skip blending: 1 where the lone item is opaque, 0 where
    // something may let the background through. The grey keyword stays at 1, as it changes colour
    // but not alpha.
    long unblended;
  } cases[] = {
      {"no picture (white)", {.vertices = quad}, 1},
      {"the kit's shader", {.material = &kit, .texture = picture.get(), .vertices = quad}, 1},
      {"grey keyword", {.material = &grey, .texture = picture.get(), .vertices = quad}, 1},
      {"translucent vertex colour", {.texture = picture.get(), .vertices = faint}, 0},
      {"a translucent pixel", {.texture = holed.get(), .vertices = quad}, 0},
      {"self mask", {.material = &masked, .texture = picture.get(), .vertices = quad}, 0},
      {"alpha split", {.material = &split, .texture = picture.get(), .vertices = quad}, 0},
      {"text coverage", {.material = &font, .texture = picture.get(), .vertices = quad}, 0},
      {"a render target", {.picture = target.get(), .vertices = quad}, 0},
  };
  for (auto& c : cases) {
    renderer.stats().Reset();
    Shot({c.item});
    EXPECT_EQ(renderer.stats().unblendedDraws, c.unblended) << c.what;
  }

  // A region update can take opacity away.
  picture->SetPixel32(0, 0, {0, 0, 0, 0});
  // Opacity has to be judged again with each region update. A verdict kept from the first upload
  // would leave blending off and paint the transparent texel as solid.
  picture->ApplyRegion(0, 0, 1, 1);
  renderer.stats().Reset();
  Shot({{.texture = picture.get(), .vertices = quad}});
  EXPECT_EQ(renderer.stats().unblendedDraws, 0);
}

TEST_F(RendererTest, UnknownShadersDrawAsTheDefaultAndBrokenSourcesNameTheError) {
  auto full = Quad(0, 0, 64, 32, {10, 200, 30, 255});
  Material unknown("Nobody/Knows");
  EXPECT_TRUE(Near(Shot({{.material = &unknown, .vertices = full}}).GetPixel32(1, 1), {10, 200, 30, 255}));

  // Add only stores the source. It stands outside the try block, so the test also requires that
  // compiling waits until Variant asks for it.
  renderer.shaders().Add("Test/Broken", {{}, {"void main() { fragColor = undefinedThing; }"}, {}});
  try {
    renderer.shaders().Variant("Test/Broken", {});
    // Reached only if nothing was thrown; FAIL ends the test here.
    FAIL() << "a broken shader compiled";
  } catch (const std::runtime_error& e) {
    // The message must hold both the shader's name and the compiler's own complaint, which quotes
    // the undeclared identifier.
    EXPECT_NE(std::string(e.what()).find("Test/Broken"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("undefinedThing"), std::string::npos) << e.what();
  }
}

// One RenderFrame goes through the cameras by depth. For each, the scene drawers run, then its
// post-process steps, then its after-render hooks. The callbacks capture locals by reference, so
// no frame may run once the test body has returned.
TEST_F(RendererTest, CamerasRenderIntoTargetsThenPostProcessThenAfterRenderHooks) {
  auto* low = engine::GameObject::Create("low")->AddComponent<engine::Camera>();
  auto* high = engine::GameObject::Create("high")->AddComponent<engine::Camera>();
  low->SetDepth(0);
  high->SetDepth(1);
  low->backgroundColor = {1, 0, 0, 1};
  high->backgroundColor = {0, 0, 1, 1};
  // With clearing off, the blue background must not appear anywhere.
  high->clearsBackground = false;
  auto target = RenderTexture::Create(16, 8);
  // Only the low camera gets a target; the high one has none and so draws to the screen.
  low->SetTargetTexture(target);

  std::vector<std::string> order;
  // Called once for each camera. The low camera draws nothing, so its picture is just the red
  // clear colour.
  renderer.AddSceneDrawer([&](Renderer& r, const engine::Camera& camera) {
    order.push_back(camera.gameObject()->name());
    if (&camera == high) {
      auto q = Quad(0, 0, 10, 10, kWhite);
      r.Draw({.vertices = q});
    }
  });
  // The target camera's picture is inverted on its way out, through a material pass.
  renderer.shaders().Add("Test/Invert", {{}, {"void main() { vec4 c = texture(_MainTex, v_uv0); fragColor = vec4(1.0 - c.rgb, 1.0); }"}, {}});
  Material invert("Test/Invert");
  int steps = 0;
  low->AddPostProcess([&](const RenderTexture& source, RenderTexture* destination) {
    ++steps;
    // As the only step, it must write straight into the camera's own target. The source is a
    // different texture, since a pass cannot read the picture it is writing.
    EXPECT_EQ(destination, target.get());
    engine::Graphics::Blit(&source, destination, &invert, 0);
  });
  Texture2D seen(1, 1);
  low->AddAfterRender([&](engine::Camera&) {
    order.push_back("low rendered");
    // Reading the target inside the hook shows that the post-process result is already in place by
    // then.
    EXPECT_TRUE(target->ReadPixels(seen));
  });

  renderer.RenderFrame();
  // The hook fires right after its own camera, not at the end of the frame.
  EXPECT_EQ(order, (std::vector<std::string>{"low", "low rendered", "high"}));
  EXPECT_EQ(steps, 1);
  ASSERT_EQ(seen.width(), 16);
  EXPECT_TRUE(Near(seen.GetPixel32(3, 3), {0, 255, 255, 255}));  // red, inverted

  // The screen got only the high camera (no clear: whatever the screen held, plus its quad).
  Texture2D screen(1, 1);
  ASSERT_TRUE(renderer.ReadScreen(screen));
  EXPECT_TRUE(Near(screen.GetPixel32(5, 5), kWhite));

  // Temporary targets come back from the pool by shape.
  auto t1 = RenderTexture::GetTemporary(8, 8, 0);
  RenderTexture::ReleaseTemporary(t1);
  // This call takes t1 out of the pool again, which is why the next one has to return another
  // target.
  EXPECT_EQ(RenderTexture::GetTemporary(8, 8, 0), t1);
  EXPECT_NE(RenderTexture::GetTemporary(8, 8, 0), t1);  // t1 is in use again
}

TEST_F(RendererTest, TheHeadlessScreenFollowsScreenSize) {
  renderer.RenderFrame();
  ASSERT_TRUE(renderer.screenTarget());
  EXPECT_EQ(renderer.screenTarget()->width(), 64);
  // The size changes between frames without telling the renderer; the next RenderFrame has to
  // notice it.
  engine::Screen::SetSize(20, 10);
  renderer.RenderFrame();
  Texture2D screen(1, 1);
  ASSERT_TRUE(renderer.ReadScreen(screen));
  EXPECT_EQ(screen.width(), 20);
  EXPECT_EQ(screen.height(), 10);
}

}  // namespace
