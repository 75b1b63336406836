// The UI text graphic on a canvas: its mesh in rect units, its preferred size, the rebuild after a
// font atlas was rebuilt.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Utf.h"
#include "engine/text/Text.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UIFrame.h"
#include "tests/engine/text/TestFonts.h"

namespace {

using namespace engine;

class TextGraphicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(800, 600);
    root = GameObject::Create("UIRoot", true);
    canvas = root->AddComponent<Canvas>();
    GameObject* go = GameObject::Create("label", true);
    go->transform()->SetParent(root->transform(), false);
    go->rectTransform()->SetSizeDelta({200, 50});
    text = go->AddComponent<Text>();
    text->SetFont(font);
    text->SetFontSize(20);
  }
  static void SetUpTestSuite() { font = textfixture::LatinWithCjk(); }
  static void TearDownTestSuite() { font.reset(); }

  static inline std::shared_ptr<Font> font;
  testkit::TestEngine te;
  GameObject* root = nullptr;
  Canvas* canvas = nullptr;
  Text* text = nullptr;
};

TEST_F(TextGraphicTest, TheMeshIsInRectUnitsAtTheCanvasScale) {
  text->SetText("Hi 中");
  te.Step();
  ASSERT_EQ(text->mesh().currentIndexCount(), 6 * 4);
  const float width1 = text->preferredWidth();
  const Rect bounds1 = text->cachedTextGenerator().rectExtents();
  // At scale factor 2 the glyphs are rasterised twice as large and the mesh keeps its size in units.
  canvas->SetScaleFactor(2);
  text->SetVerticesDirty();
  te.Step();
  const Rect bounds2 = text->cachedTextGenerator().rectExtents();
  EXPECT_NEAR(bounds2.width, bounds1.width * 2, 3);
  EXPECT_NEAR(text->preferredWidth(), width1, 1.5);
  // Upper-left alignment: the first glyph starts at the rect's left edge (-100), near its top (25).
  std::vector<UIVertex> list;
  text->mesh().ReadStream(list);
  EXPECT_NEAR(list[0].position.x, -100, 2);
  EXPECT_LT(list[0].position.y, 25);
  EXPECT_GT(list[0].position.y, 10);
  EXPECT_EQ(text->mainTexture(), font->texture());
}

TEST_F(TextGraphicTest, PreferredHeightWrapsAtTheRectWidth) {
  text->SetText("hello hello hello hello");  // three words fit in 200 units at 20 px
  const float line = font->Metrics(20).lineHeight();
  EXPECT_GT(text->preferredWidth(), 200);
  EXPECT_NEAR(text->preferredHeight(), line * 2, 1);  // two lines in 200 units
  text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  EXPECT_NEAR(text->preferredHeight(), line, 1);
}

TEST_F(TextGraphicTest, ANewTextIsALayoutChangeOnlyUnderALayoutGroup) {
  text->SetText("one");
  te.Step();
  const uint64_t changes = RectTransform::changeCount();
  text->SetText("two words");
  text->SetFontSize(22);
  EXPECT_EQ(RectTransform::changeCount(), changes) << "nothing reads its preferred size";
  // Under a horizontal group that sizes its children, the sibling after the text moves with it.
  auto* group = root->AddComponent<HorizontalLayoutGroup>();
  group->SetChildControlWidth(true);
  group->SetChildForceExpandWidth(false);
  GameObject* after = GameObject::Create("after", true);
  after->transform()->SetParent(root->transform(), false);
  te.Step();
  const float before = after->rectTransform()->anchoredPosition().x;
  text->SetText("two words and many more words");
  te.Step();
  EXPECT_GT(after->rectTransform()->anchoredPosition().x, before + 50);
}

TEST_F(TextGraphicTest, ARebuiltFontAtlasFillsTheTextAgain) {
  text->SetText("中");
  te.Step();
  const uint64_t builds = text->geometryBuilds();
  te.Step();
  EXPECT_EQ(text->geometryBuilds(), builds);
  std::string many;
  for (char32_t cp = 0x6000; cp < 0x6000 + 300; ++cp) AppendUtf8(many, cp);
  font->RequestCharactersInTexture(many, 64);
  te.Step();
  EXPECT_EQ(text->geometryBuilds(), builds + 1);
  EXPECT_EQ(text->mainTexture(), font->texture());
}

}  // namespace
