// The generator: one quad per UTF-16 unit, wrapping by UAX #14, alignment, the line table,
// preferred sizes, truncation, fallback fonts and rich-text tags.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Utf.h"
#include "engine/text/TextGenerator.h"
#include "tests/engine/text/TestFonts.h"

namespace {

using namespace engine;
using namespace textfixture;

class TextGeneratorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { font_ = LatinWithCjk(); }
  static void TearDownTestSuite() { font_.reset(); }

  TextGenerationSettings Settings(float width = 1000, float height = 1000) const {
    TextGenerationSettings s;
    s.font = font_;
    s.fontSize = 20;
    s.generationExtents = {width, height};
    s.pivot = {0, 1};  // the upper-left corner is the origin
    return s;
  }
  // Whether unit i's quad has an area.
  bool Draws(size_t i) const {
    return gen_.quads()[i].drawn();
  }
  std::vector<int> LineStarts() const {
    std::vector<int> starts;
    for (const UILineInfo& l : gen_.lines()) starts.push_back(l.startCharIdx);
    return starts;
  }
  float Advance(std::string_view text) { return gen_.GetPreferredWidth(text, Settings()); }

  static inline std::shared_ptr<Font> font_;
  TextGenerator gen_;
};

TEST_F(TextGeneratorTest, EveryUtf16UnitOwnsOneQuadAndOnlyVisibleOnesHaveArea) {
  struct Case {
    const char* name;
    std::string text;
    bool rich;
    std::string drawn;  // per unit: '#' has area, '.' is degenerate
  } cases[] = {
      {"latin", "Hi yo", false, "##.##"},
      {"cjk", "中文，好", false, "####"},
      {"line break", "a\nb", false, "#.#"},
      {"surrogate pair", "a\xF0\x9F\x98\x80" "b", false, "##.#"},  // U+1F600, which the CJK font has
      {"missing character", "a\xF0\xA0\x80\x80" "b", false, "#..#"},  // U+20000, which no font has
      {"tags", "<b>x</b>y", true, "...#....#"},
      {"tags off", "<b>", false, "###"},
      {"unknown tag", "<q>", true, "###"},
      {"ligature", "\xEF\xAC\x81" "fi", false, "##."},  // the fi ligature character, then f and i shaped into it
      {"ideographic space", "中\xE3\x80\x80文", false, "#.#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Settings();
    s.richText = c.rich;
    ASSERT_TRUE(gen_.Populate(c.text, s));
    const size_t units = Utf16Length(c.text);
    ASSERT_EQ(units, c.drawn.size());
    EXPECT_EQ(gen_.quads().size(), units);
    EXPECT_EQ(gen_.characterCountVisible(), static_cast<int>(units));
    std::string drawn;
    for (size_t i = 0; i < units; ++i) drawn += Draws(i) ? '#' : '.';
    EXPECT_EQ(drawn, c.drawn);
  }
}

TEST_F(TextGeneratorTest, TheMeshGivesEachUnitSixTriangleListVertices) {
  ASSERT_TRUE(gen_.Populate("a b\xF0\x9F\x98\x80", Settings()));
  MeshBuilder mesh;
  gen_.FillMesh(mesh, {10, 20}, 0.5f);
  std::vector<UIVertex> list;
  mesh.ReadStream(list);
  ASSERT_EQ(list.size(), 6u * 5);
  const GlyphQuad& a = gen_.quads()[0];
  // Upper-left, upper-right, lower-right, lower-right, lower-left, upper-left.
  const Vector2 expect[6] = {{a.x0, a.y1}, {a.x1, a.y1}, {a.x1, a.y0}, {a.x1, a.y0}, {a.x0, a.y0}, {a.x0, a.y1}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(list[k].position.x, 10 + expect[k].x * 0.5f) << k;
    EXPECT_FLOAT_EQ(list[k].position.y, 20 + expect[k].y * 0.5f) << k;
  }
  EXPECT_FLOAT_EQ(list[0].uv0.y, a.v1);
  // The space's six vertices share one point.
  for (int k = 6; k < 12; ++k) EXPECT_EQ(list[k].position, list[6].position);
}

TEST_F(TextGeneratorTest, ShapingMergesLigaturesAndKernsWithClustersOnUnits) {
  // DejaVu Sans shapes "ffi" as one ligature glyph: the first unit draws it, the others are degenerate
  // and the pen does not move past them.
  ASSERT_TRUE(gen_.Populate("ffi", Settings()));
  EXPECT_TRUE(Draws(0));
  EXPECT_FALSE(Draws(1));
  EXPECT_FALSE(Draws(2));
  EXPECT_EQ(gen_.characters()[1].charWidth, 0);
  // Kerning: "AV" is narrower than "A" and "V" apart.
  EXPECT_LT(Advance("AV"), Advance("A") + Advance("V") - 0.5f);
}

TEST_F(TextGeneratorTest, WrappingKeepsLatinWordsWholeAndBreaksCjkByItsPunctuationRules) {
  const float one = Advance("hello"), two = Advance("hello hello");
  struct Case {
    const char* name;
    std::string text;
    float width;
    std::vector<int> starts;
  } cases[] = {
      {"words", "hello hello hello", two + 1, {0, 12}},
      {"one word per line", "hello hello hello", one + 1, {0, 6, 12}},
      {"a word longer than the line breaks inside", "abcdefghij", Advance("abcde") + 0.5f, {0, 5}},
      {"cjk between characters", "中文中文中文", Advance("中文中") + 0.5f, {0, 3}},
      // "，" may not start a line: the character before it goes with it.
      {"no comma at a line start", "中文，中文", Advance("中文") + 0.5f, {0, 1, 3}},
      // "「" may not end a line.
      {"no opening quote at a line end", "中文「中」", Advance("中文「") + 0.5f, {0, 2}},
      {"mixed", "Redoubt 中文", Advance("Redoubt 中") + 0.5f, {0, 9}},
      {"newline", "ab\ncd", 1000, {0, 3}},
      {"trailing newline", "ab\n", 1000, {0, 3}},
      {"tags do not make breaks", "<color=red>中文</color>，中", Advance("中文") + 0.5f, {0, 12, 22}},
      {"a CR LF pair breaks once", "ab\r\ncd", 1000, {0, 4}},
      {"only the long paragraph wraps", "ab\nhello hello hello", two + 1, {0, 3, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Settings(c.width);
    ASSERT_TRUE(gen_.Populate(c.text, s));
    EXPECT_EQ(LineStarts(), c.starts);
  }
  // A text that fitted, laid out again narrower with its shaping kept, still breaks between words.
  ASSERT_TRUE(gen_.Populate("fits fits fits", Settings(1000)));
  EXPECT_EQ(LineStarts(), std::vector<int>{0});
  ASSERT_TRUE(gen_.Populate("fits fits fits", Settings(Advance("fits") + 1)));
  EXPECT_EQ(LineStarts(), (std::vector<int>{0, 5, 10}));
  // Overflow keeps one line however narrow the extents.
  auto s = Settings(10);
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  gen_.Populate("hello hello hello", s);
  EXPECT_EQ(LineStarts(), std::vector<int>{0});
}

TEST_F(TextGeneratorTest, NineAnchorsPlaceTheTextInItsExtents) {
  const float W = 300, H = 200;
  auto bounds = [&](TextAnchor anchor) {
    auto s = Settings(W, H);
    s.pivot = {0.5f, 0.5f};  // positions from the centre: x in -150..150, y in -100..100
    s.textAnchor = anchor;
    gen_.Populate("Word", s);
    return std::pair{gen_.rectExtents(), gen_.lines()[0]};
  };
  const float width = Advance("Word");
  const float lineHeight = static_cast<float>(font_->Metrics(20).lineHeight());
  for (int a = 0; a < 9; ++a) {
    SCOPED_TRACE(a);
    auto [rect, line] = bounds(static_cast<TextAnchor>(a));
    const float expectLeft = -W / 2 + static_cast<float>(a % 3) * (W - width) / 2;
    const float expectTop = H / 2 - static_cast<float>(a / 3) * (H - lineHeight) / 2;
    EXPECT_NEAR(rect.x, expectLeft, 3);  // the first glyph's bearing
    EXPECT_NEAR(rect.x + rect.width, expectLeft + width, 3);
    EXPECT_NEAR(line.topY, expectTop, 1);
    EXPECT_GT(rect.y, -H / 2);
    EXPECT_LT(rect.y + rect.height, H / 2);
  }
}

TEST_F(TextGeneratorTest, TheLineTableAndPreferredSizesFollowLineSpacing) {
  const float lineHeight = font_->Metrics(20).lineHeight();
  auto s = Settings();
  s.lineSpacing = 1.5f;
  ASSERT_TRUE(gen_.Populate("ab\ncde\nf", s));
  ASSERT_EQ(gen_.lines().size(), 3u);
  EXPECT_EQ(LineStarts(), (std::vector<int>{0, 3, 7}));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gen_.lines()[i].height, static_cast<int>(std::lround(lineHeight)));
    EXPECT_NEAR(gen_.lines()[i].topY, -static_cast<float>(i) * lineHeight * 1.5f, 0.01);
  }
  EXPECT_NEAR(gen_.GetPreferredHeight("ab\ncde\nf", s), lineHeight * 1.5f * 2 + lineHeight, 0.01);
  EXPECT_NEAR(gen_.GetPreferredWidth("ab\ncde\nf", s), Advance("cde"), 0.01);
  // Trailing spaces do not widen a text; a bigger size tag makes its line taller.
  EXPECT_NEAR(Advance("ab   "), Advance("ab"), 0.01);
  gen_.Populate("a<size=40>B</size>\nc", Settings());
  EXPECT_NEAR(gen_.lines()[0].height, font_->Metrics(40).lineHeight(), 1);
  EXPECT_NEAR(gen_.lines()[1].height, lineHeight, 1);
}

TEST_F(TextGeneratorTest, TruncationDropsTheQuadsOfLinesBelowTheExtents) {
  const float lineHeight = font_->Metrics(20).lineHeight();
  auto s = Settings(1000, lineHeight * 2.5f);
  ASSERT_TRUE(gen_.Populate("one\ntwo\nthree", s));
  EXPECT_EQ(gen_.lines().size(), 2u);
  EXPECT_EQ(gen_.characterCountVisible(), 8);
  EXPECT_EQ(gen_.quads().size(), 8u);
  EXPECT_EQ(gen_.characterCount(), 13);
  s.verticalOverflow = VerticalWrapMode::Overflow;
  gen_.Populate("one\ntwo\nthree", s);
  EXPECT_EQ(gen_.characterCountVisible(), 13);
  // Extents lower than one line show nothing.
  gen_.Populate("one", Settings(1000, lineHeight / 2));
  EXPECT_EQ(gen_.characterCountVisible(), 0);
  EXPECT_TRUE(gen_.quads().empty());
}

TEST_F(TextGeneratorTest, CjkCharactersComeFromTheFallbackFont) {
  auto alone = LoadFace(kDejaVu);
  auto s = Settings();
  s.font = alone;
  gen_.Populate("A中", s);
  EXPECT_TRUE(Draws(0));
  EXPECT_FALSE(Draws(1));
  gen_.Populate("A中", Settings());
  EXPECT_TRUE(Draws(0));
  EXPECT_TRUE(Draws(1));
  // The CJK glyph is drawn from the Latin font's own atlas: its texture coordinates lie inside it.
  const GlyphQuad& a = gen_.quads()[0], &cjk = gen_.quads()[1];
  EXPECT_GT(cjk.u1, cjk.u0);
  EXPECT_LE(cjk.u1, 1);
  EXPECT_TRUE(cjk.u0 >= a.u1 || cjk.v0 >= a.v1 || a.u0 >= cjk.u1 || a.v0 >= cjk.v1);  // apart from "A"
}

TEST_F(TextGeneratorTest, RichTagsSetBoldItalicSizeAndColour) {
  auto s = Settings();
  s.color = {0, 0, 1, 1};
  ASSERT_TRUE(gen_.Populate("<color=#ff000080>r</color>g<color=lime>l</color>", s));
  EXPECT_EQ(gen_.quads()[17].color, (Color32{255, 0, 0, 128}));
  EXPECT_EQ(gen_.quads()[26].color, (Color32{0, 0, 255, 255}));
  EXPECT_EQ(gen_.quads()[39].color, (Color32{0, 255, 0, 255}));
  // Bold and size change the drawn glyph; italic slants it (its top edge moves right).
  auto glyphWidth = [&](std::string_view text, size_t unit) {
    gen_.Populate(text, Settings());
    return gen_.quads()[unit].x1 - gen_.quads()[unit].x0;
  };
  EXPECT_GT(glyphWidth("<b>m</b>", 3), glyphWidth("m", 0));
  EXPECT_GT(glyphWidth("<size=40>m</size>", 9), glyphWidth("m", 0) * 1.7f);
  EXPECT_GT(glyphWidth("<i>l</i>", 3), glyphWidth("l", 0));
  // A closing tag closes the innermost of its name; tags left open run to the end.
  gen_.Populate("<color=red><color=blue>a</color>b</color>c<color=red>d", s);
  EXPECT_EQ(gen_.quads()[23].color, (Color32{0, 0, 255, 255}));
  EXPECT_EQ(gen_.quads()[32].color, (Color32{255, 0, 0, 255}));
  EXPECT_EQ(gen_.quads()[41].color, (Color32{0, 0, 255, 255}));
  EXPECT_EQ(gen_.quads()[53].color, (Color32{255, 0, 0, 255}));
}

TEST_F(TextGeneratorTest, ARebuiltAtlasMakesTheNextLayoutFillAgain) {
  auto font = LatinWithCjk();
  auto s = Settings();
  s.font = font;
  gen_.Populate("中", s);
  const float uvBefore = gen_.quads()[0].u1;
  std::string many;
  for (char32_t cp = 0x5000; cp < 0x5000 + 400; ++cp) AppendUtf8(many, cp);
  font->RequestCharactersInTexture(many, 40);  // grows the atlas: every coordinate shrinks
  gen_.Populate("中", s);
  const float uvAfter = gen_.quads()[0].u1;
  EXPECT_NE(uvBefore, uvAfter);
}

}  // namespace
