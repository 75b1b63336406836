// The kit text: the post-effect chain and its order, the ellipsis cuts, lines, the integer tween,
// localisation, the GM hide switch and the SDF route choice.
#include <gtest/gtest.h>

#include "engine/Material.h"
#include "engine/Utf.h"
#include "tests/ui/text/TextTestScreen.h"
#include "ui/text/TText.h"

namespace {

using namespace engine;
using redoubt::SDFFont;
using redoubt::TText;
using redoubt::TTextColorType;

class TTextTest : public texttest::TextScreen {
 protected:
  TText* Label(const char* text, Vector2 size = {300, 60}) {
    TText* t = Add<TText>(size);
    t->SetText(text);
    return t;
  }
};

TEST_F(TTextTest, TheEffectChainRunsInItsFixedOrder) {
  TText* t = Label("ab");
  t->isUnderLine = t->isStrickLine = t->isOutLine = t->isShadow = true;
  t->colorType = TTextColorType::Gradient;
  t->gradientTopColor = {1, 0, 0, 1};
  t->gradientBottomColor = {0, 0, 1, 1};
  t->strickLineColor = {0, 1, 0, 1};
  t->outLineColor = {1, 1, 0, 1};
  t->shadowColor = {0, 0, 0, 1};
  te.Step();
  const auto list = Mesh(t);
  // 2 glyphs + underline + strike = 24 vertices; one outline ring makes 9 copies, the shadow 2.
  ASSERT_EQ(list.size(), 24u * 9 * 2);
  const Color32 shadow{0, 0, 0, 255}, outline{255, 255, 0, 255}, strike{0, 255, 0, 255};
  for (size_t i = 0; i < 216; ++i) ASSERT_EQ(list[i].color, shadow) << i;  // the shadow of everything, first
  for (size_t i = 216; i < 216 + 192; ++i) ASSERT_EQ(list[i].color, outline) << i;  // then the outline rings
  // Then the originals: the glyphs and the underline in gradient colours, the strike line in its own.
  for (size_t i = 408; i < 426; ++i) {
    EXPECT_NE(list[i].color, strike) << i;
    EXPECT_EQ(list[i].color.g, 0) << i;
    EXPECT_EQ(list[i].color.r + list[i].color.b, 255) << i;  // a blend of red and blue
  }
  for (size_t i = 426; i < 432; ++i) EXPECT_EQ(list[i].color, strike) << i;
  // The underline hangs lowest: its quad's top is the bottom of the glyph quads.
  const float underlineTop = list[421].position.y;
  EXPECT_LE(underlineTop, std::min(list[408].position.y, list[412].position.y) + 0.001f);
}

TEST_F(TTextTest, GradientAndOutlineThresholds) {
  struct Case {
    const char* name;
    Color color;
    float outline;
    size_t vertices;
    bool gradient;
  } cases[] = {
      {"outline 1", {1, 1, 1, 1}, 1.0f, 12 * 9, true},
      {"outline 2.9 draws as 2", {1, 1, 1, 1}, 2.9f, 12 * 17, true},
      {"outline below 1 draws none", {1, 1, 1, 1}, 0.9f, 12, true},
      {"a colour of zero draws no gradient", {0, 0, 0, 0}, 0, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TText* t = Label("ab");
    t->SetColor(c.color);
    t->colorType = TTextColorType::Gradient;
    t->gradientTopColor = {1, 0, 0, 1};
    t->gradientBottomColor = {1, 0, 0, 1};
    t->isOutLine = c.outline > 0;
    t->outLineDistance = {c.outline, 5};
    te.Step();
    const auto list = Mesh(t);
    EXPECT_EQ(list.size(), c.vertices);
    EXPECT_EQ(list.back().color, c.gradient ? (Color32{255, 0, 0, static_cast<uint8_t>(255 * c.color.a)}) : (Color32{0, 0, 0, 0}));
    t->gameObject()->SetActive(false);
  }
}

TEST_F(TTextTest, TheSingleLineCutEndsInThreeDotsInsideTheRect) {
  TText* narrow = Label("short", {300, 40});
  narrow->isTailCut = true;
  TText* wide = Label("a text far wider than its little rect", {150, 40});
  wide->isTailCut = true;
  wide->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  te.Step();
  EXPECT_EQ(Mesh(narrow).size(), 6u * 5) << "a text that fits is left alone";
  const auto list = Mesh(wide);
  ASSERT_GE(list.size(), 6u * 4);
  ASSERT_EQ(list.size() % 6, 0u);
  const size_t kept = list.size() / 6 - 3;
  EXPECT_LT(kept, Utf16Length(wide->text()));
  // Three dots after the kept glyphs, each a drawn quad; the last one ends inside the rect (right edge 75).
  for (size_t d = kept; d < kept + 3; ++d) EXPECT_GT(list[d * 6 + 1].position.x, list[d * 6].position.x) << d;
  const float dotsLeft = list[kept * 6].position.x;
  for (size_t v = 0; v < kept * 6; ++v) EXPECT_LE(list[v].position.x, dotsLeft + 0.01f) << v;
  EXPECT_LE(list.back().position.x, 75.01f);
  EXPECT_GT(list[(kept + 2) * 6 + 1].position.x, 60);
}

TEST_F(TTextTest, TheMultiLineCutEndsTheLastShownLineInDotsAndLinesStopAtTheMeshEnd) {
  const float line = font->Metrics(20).lineHeight();
  TText* t = Label("one two three four five six seven eight nine ten eleven twelve", {120, line * 2.2f});
  t->isWrapTailCut = true;
  t->isUnderLine = true;  // reads the line table of the full layout over the shortened mesh
  te.Step();
  const auto& gen = t->cachedTextGenerator();
  ASSERT_EQ(gen.lines().size(), 2u);
  ASSERT_LT(gen.characterCountVisible(), static_cast<int>(Utf16Length(t->text())));
  const auto list = Mesh(t);
  // Glyphs up to the cut, three dots, then one underline per line whose glyphs are still in the mesh.
  ASSERT_EQ(list.size() % 6, 0u);
  const size_t quads = list.size() / 6;
  const size_t underlines = 2;
  const size_t kept = quads - 3 - underlines;
  EXPECT_LE(kept, static_cast<size_t>(gen.characterCountVisible()));
  const UIVertex& firstDotLL = list[kept * 6 + 4];
  EXPECT_LT(firstDotLL.position.x + 3 * 5, 60.01f) << "the dots start where they fit";
  EXPECT_GT(firstDotLL.position.y, -line * 1.1f);
  EXPECT_LT(firstDotLL.position.y, 0);  // on the second line
}

TEST_F(TTextTest, TheIntegerTweenCountsOnTheFrameLoop) {
  TText* t = Label("");
  t->TweenIntWithFormat("{0}%", 0, 100, 1.0f);
  EXPECT_EQ(t->text(), "0%") << "the first value shows at once";
  te.Step(30);  // half a second at 60 frames a second
  const int half = std::stoi(t->text());
  EXPECT_GE(half, 45);
  EXPECT_LE(half, 55);
  EXPECT_TRUE(t->tweenRunning()) << "its own writes do not stop it";
  te.Step(40);
  EXPECT_EQ(t->text(), "100%");
  EXPECT_FALSE(t->tweenRunning());
  // A text set by hand stops it.
  t->TweenInt(0, 50, 1.0f);
  te.Step(5);
  t->SetText("stop");
  te.Step(10);
  EXPECT_EQ(t->text(), "stop");
  // No duration: the end value at once, and done.
  t->TweenInt(3, 7, 0);
  EXPECT_EQ(t->text(), "7");
  EXPECT_FALSE(t->tweenRunning());
  EXPECT_EQ(redoubt::FormatInteger("{0:D3} of {{{0}}}", 7), "007 of {7}");
}

TEST_F(TTextTest, LocalisationAndTheGmHideSwitch) {
  TText::getValueFunc = [](const std::string& key) { return "[" + key + "]"; };
  GameObject* go = GameObject::Create("later", true);
  go->SetActive(false);
  go->transform()->SetParent(root->transform(), false);
  TText* t = go->AddComponent<TText>();
  t->isUseMultiLanguage = true;
  t->languageKey = "title";
  go->SetActive(true);
  EXPECT_EQ(t->text(), "[title]");
  TText::getValueFunc = nullptr;

  struct Case {
    const char* text;
    bool hides;
  } cases[] = {{"abc1", true}, {"123", false}, {"١٢٣", true}, {"", true}};  // Arabic-Indic digits are not ASCII
  for (const Case& c : cases) {
    t->SetText(c.text);
    t->SetEnabled(true);
    t->GMHide(true);
    EXPECT_EQ(t->enabled(), !c.hides) << c.text;
    t->GMHide(false);
    EXPECT_TRUE(t->enabled()) << c.text;
  }
}

TEST_F(TTextTest, TheSdfRouteFallsBackToDynamicAndIsRecheckedWhenItsInputsChange) {
  auto sdf = std::make_shared<SDFFont>("sdf");
  sdf->charInfos = {{'a', {0, 0, 0.1f, 0.1f}, {}, 10}, {'b', {-1, 0, 0.1f, 0.1f}, {}, 10}};
  EXPECT_TRUE(sdf->CheckCouldSDF("aa\na"));
  EXPECT_FALSE(sdf->CheckCouldSDF("ab")) << "b is listed but not in the atlas";
  EXPECT_FALSE(sdf->CheckCouldSDF("ac"));
  TText* t = Label("aaa");
  EXPECT_TRUE(t->canSDF());
  t->SetSdfFont(sdf);  // checked at once, not at the next text change
  EXPECT_FALSE(t->canSDF()) << "no SDF generator in this build: the dynamic route";
  EXPECT_FALSE(t->SdfRouteActive());
  te.Step();
  EXPECT_EQ(Mesh(t).size(), 18u);
  EXPECT_EQ(t->mainTexture(), font->texture());
}

TEST_F(TTextTest, GreyModesShareOneMaterialAndAnAssignedMaterialWins) {
  TText* a = Label("a");
  TText* b = Label("b");
  te.Step();
  const auto plain = a->material();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->shaderName(), "UI/TGUIGraphic");
  a->ChangeGray(1);
  b->ChangeGray(1);
  ASSERT_NE(a->material(), plain);
  EXPECT_TRUE(a->material()->IsKeywordEnabled("_GRAY"));
  EXPECT_EQ(a->material(), b->material()) << "one shared material for the same needs";
  EXPECT_EQ(a->gray(), 1);
  a->ChangeGray(-1);
  EXPECT_EQ(a->material(), plain);
  auto own = std::make_shared<Material>("UI/Custom");
  b->SetMaterial(own);
  EXPECT_EQ(b->material(), own);
}

TEST_F(TTextTest, TheSdfGenerateInfoMirrorsTheComponent) {
  TText* t = Label("x", {120, 30});
  t->SetAlignment(TextAnchor::LowerRight);
  t->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  t->SetFontStyle(FontStyle::BoldAndItalic);
  t->SetColor({0.5f, 0.5f, 0.5f, 1});
  t->outLineDistance = {2.9f, 0};
  t->isStrickLine = true;
  auto info = t->MakeSDFGenerateInfo();
  EXPECT_EQ(info.rect, (Rect{-60, -15, 120, 30}));
  EXPECT_EQ(info.anchor, 8);
  EXPECT_FALSE(info.hWrap);
  EXPECT_TRUE(info.vWrap);
  EXPECT_TRUE(info.itatic);
  EXPECT_TRUE(info.isStrick);
  EXPECT_FLOAT_EQ(info.outLineSize, 2.9f) << "not truncated here";
  EXPECT_EQ(info.top, t->color());
  EXPECT_EQ(info.bottom, t->color());
  t->colorType = TTextColorType::Gradient;
  info = t->MakeSDFGenerateInfo();
  EXPECT_EQ(info.top, t->gradientTopColor);
  EXPECT_EQ(info.bottom, t->gradientBottomColor);
}

TEST_F(TTextTest, VerticalColumnsContinueToTheLeft) {
  const float line = font->Metrics(20).lineHeight();
  TText* t = Label("一二三四", {25, line * 1.5f});  // one character per line
  t->SetVerticalOverflow(VerticalWrapMode::Overflow);
  t->isRevert = true;
  t->xGap = 30;
  te.Step();
  const auto list = Mesh(t);
  ASSERT_EQ(list.size(), 6u * 4);
  ASSERT_EQ(t->cachedTextGenerator().lines().size(), 4u);
  // 一 and 二 fill the first column; 三 starts the second, 30 units left, back at the top; 四 below it.
  EXPECT_FLOAT_EQ(list[6].position.x, list[0].position.x);
  EXPECT_FLOAT_EQ(list[2 * 6].position.x, list[0].position.x - 30);
  EXPECT_NEAR(list[2 * 6].position.y, list[0].position.y, 4);  // glyph tops differ a little
  EXPECT_FLOAT_EQ(list[3 * 6].position.x, list[0].position.x - 30);
  EXPECT_NEAR(list[2 * 6].position.y - list[3 * 6].position.y, line, 6);
}

}  // namespace
