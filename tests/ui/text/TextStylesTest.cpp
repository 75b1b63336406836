// Numbered text and colour styles applied by the manager, and their misses.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "tests/ui/text/TextTestScreen.h"
#include "ui/text/TTextStyleManager.h"

namespace {

using namespace engine;
using namespace redoubt;

// Builds a style manager with one text style and one colour style, then checks what its static
// calls do to a label. The calls take only a number and a label and find the manager through its
// static instance, so a test has to call Manager() before it can expect a style to apply. The
// label starts at font size 20, and a size that is still 20 afterwards shows that a call changed
// nothing.
class TextStylesTest : public texttest::TextScreen {
 protected:
  TText* target() {
    // Made on first use and then reused, so repeated calls within a test act on the same label.
    if (!target_) target_ = Add<TText>({200, 40}, "target");
    return target_;
  }
  TTextStyleManager* Manager() {
    GameObject* go = GameObject::Create("TextStyles", false);
    auto* m = go->AddComponent<TTextStyleManager>();
    TTextStyle* big = Add<TTextStyle>({10, 10}, "big");
    big->SetFontSize(40);
    big->SetFontStyle(FontStyle::Bold);
    big->isShadow = true;
    big->shadowDistance = {2, -3};
    big->isOutLine = true;
    big->outLineColor = {1, 0, 0, 1};
    auto* gold = GameObject::Create("gold", false)->AddComponent<TTextStyleColor>();
    gold->colorType = TTextColorType::Gradient;
    gold->color = {1, 0.8f, 0, 1};
    // The bottom colour is left at its default, which the first test expects to arrive as opaque
    // black.
    gold->gradientTopColor = {1, 1, 0, 1};
    // The number is the index into the list. With three entries, 1 is the one usable style and 3
    // is just past the end.
    m->styles = {nullptr, big, nullptr};  // 0 is never a style; 2 is an empty entry
    m->colors = {nullptr, gold};
    return m;
  }
  TText* target_ = nullptr;
};

TEST_F(TextStylesTest, StylesApplyByNumberAndRebuild) {
  Manager();
  TText* t = target();
  // The first build has to happen before the count is taken, or it would pass for the rebuild that
  // the styles cause.
  te.Step();
  const uint64_t builds = t->geometryBuilds();
  TTextStyleManager::SetStyle(1, t);
  EXPECT_EQ(t->fontSize(), 40);
  EXPECT_EQ(t->fontStyle(), FontStyle::Bold);
  EXPECT_TRUE(t->isShadow);
  EXPECT_EQ(t->shadowDistance, (Vector2{2, -3}));
  EXPECT_EQ(t->outLineColor, (Color{1, 0, 0, 1}));
  EXPECT_EQ(t->fontStyleID, 1);
  TTextStyleManager::SetColor(1, t);
  EXPECT_EQ(t->colorType, TTextColorType::Gradient);
  EXPECT_EQ(t->color(), (Color{1, 0.8f, 0, 1}));
  EXPECT_EQ(t->gradientTopColor, (Color{1, 1, 0, 1}));
  EXPECT_EQ(t->gradientBottomColor, (Color{0, 0, 0, 1}));
  EXPECT_EQ(t->colorStyleID, -1) << "a colour style leaves colorStyleID alone";
  te.Step();
  EXPECT_GT(t->geometryBuilds(), builds);
  EXPECT_EQ(TTextStyleManager::GetColor(1), (Color{1, 0.8f, 0, 1})) << "the plain colour, not the gradient";
  EXPECT_EQ(TTextStyleManager::GetStyleColor(1), TTextStyleManager::GetColor(1));
}

TEST_F(TextStylesTest, NumbersNamingNoStyleLogAtTheirLevels) {
  Manager();
  LogCapture log;
  struct Case {
    int id;
  } misses[] = {{0}, {2}, {3}, {-1}};  // 0 never, 2 empty, 3 = the count of entries
  for (auto c : misses) {
    // Cleared on each pass, so the single message counted belongs to this number.
    log.Clear();
    TTextStyleManager::SetStyle(c.id, target());
    EXPECT_EQ(log.Count(LogLevel::Info, "没有这个Text Style " + std::to_string(c.id) + "了，请修改代码重新设置。"), 1) << c.id;
  }
  EXPECT_EQ(target()->fontSize(), 20);
  log.Clear();
  // The colour list has two entries, so 2 is past its end. A miss in SetColor logs an error, while
  // a miss in GetColor logs only at info level and returns white.
  TTextStyleManager::SetColor(2, target());
  EXPECT_EQ(log.Count(LogLevel::Error, "没有这个Color Style 2了，请修改代码重新设置。"), 1);
  log.Clear();
  EXPECT_EQ(TTextStyleManager::GetColor(5), Color::white());
  EXPECT_EQ(log.Count(LogLevel::Info, "没有这个Color Style 5了"), 1);
}

TEST_F(TextStylesTest, WithoutAManagerNothingHappensSilently) {
  TTextStyleManager* m = Manager();
  Object::DestroyImmediate(m->gameObject());
  // Capturing starts after the manager is destroyed, so only the three calls below can add
  // entries.
  LogCapture log;
  TTextStyleManager::SetStyle(1, target());
  TTextStyleManager::SetColor(1, target());
  EXPECT_EQ(TTextStyleManager::GetColor(1), Color::white());
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(target()->fontSize(), 20);
  EXPECT_EQ(TTextStyleManager::instance(), nullptr);
}

TEST_F(TextStylesTest, AStyleWithAnSdfFontRechecksTheRouteAtOnce) {
  TTextStyleManager* m = Manager();
  auto sdf = std::make_shared<SDFFont>("sdf");
  sdf->charInfos = {{'x', {0, 0, 1, 1}, {}, 1}};
  m->styles[1]->SetSdfFont(sdf);
  TText* t = target();
  t->SetText("abc");  // not covered by the SDF font
  ASSERT_TRUE(t->canSDF());
  TTextStyleManager::SetStyle(1, t);
  EXPECT_EQ(t->sdfFont(), sdf);
  EXPECT_FALSE(t->canSDF()) << "checked when the style set the SDF font, not at the next text change";
}

}  // namespace
