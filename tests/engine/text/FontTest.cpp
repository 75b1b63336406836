// Font faces, styles, fallbacks, metrics, the glyph atlas and fonts as assets.
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleFormat.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Utf.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "tests/engine/text/TestFonts.h"

namespace {

using namespace engine;
using namespace textfixture;

// Two inputs a loader has to turn down: no bytes at all, and the first 64 bytes of a real font.
// Each must give a null font and a message in `error`.
TEST(FontTest, DamagedFontFilesAreRefusedWithAReason) {
  std::string error;
  EXPECT_EQ(Font::FromFaceFile("x", {}, 0, &error), nullptr);
  EXPECT_FALSE(error.empty());
  std::string bytes = testkit::ReadFile(kDejaVu);
  Bytes cut(bytes.begin(), bytes.begin() + 64);  // a header without its tables
  // Without this reset, the message left by the first call would satisfy the last check even if
  // the second call wrote nothing.
  error.clear();
  EXPECT_EQ(Font::FromFaceFile("x", cut, 0, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(FontTest, StylesUseTheFontsOwnFacesAndSynthesiseTheRest) {
  auto font = LatinWithCjk();
  struct Case {
    FontStyle style;
    bool ownBoldFace, syntheticBold, syntheticItalic;
  } cases[] = {
      {FontStyle::Normal, false, false, false},
      {FontStyle::Bold, true, false, false},
      {FontStyle::Italic, false, false, true},
      {FontStyle::BoldAndItalic, true, false, true},  // the bold face, slanted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    // The lookup takes two steps: FaceFor picks a face for the character and style, and face()
    // tells how that face is to be used, with the styles that must be synthesised on top.
    const Font::FaceUse& use = font->face(font->FaceFor(U'A', c.style));
    EXPECT_EQ(use.face->isBold(), c.ownBoldFace);
    EXPECT_EQ(use.syntheticBold, c.syntheticBold);
    EXPECT_EQ(use.syntheticItalic, c.syntheticItalic);
    // Depth 0 is the font itself, so even the slanted styles of "A" come from it and not from a
    // fallback.
    EXPECT_EQ(use.fallbackDepth, 0);
  }
  // The CJK fallback has no bold face: its bold is synthesised, and wider than its normal glyph.
  const Font::FaceUse& cjkBold = font->face(font->FaceFor(U'中', FontStyle::Bold));
  EXPECT_EQ(cjkBold.fallbackDepth, 1);
  EXPECT_TRUE(cjkBold.syntheticBold);
  // Info is looked up by size and style as well as by character, so each style is requested before
  // it is read.
  font->RequestCharactersInTexture("中", 24, FontStyle::Normal);
  font->RequestCharactersInTexture("中", 24, FontStyle::Bold);
  CharacterInfo normal, bold;
  ASSERT_TRUE(font->GetCharacterInfo(U'中', normal, 24, FontStyle::Normal));
  ASSERT_TRUE(font->GetCharacterInfo(U'中', bold, 24, FontStyle::Bold));
  EXPECT_GT(bold.advance, normal.advance);
  EXPECT_GT(bold.glyphWidth(), normal.glyphWidth());
}

TEST(FontTest, CharacterInfoNeedsARequestAndGivesTheGlyphBox) {
  auto font = LatinWithCjk();
  CharacterInfo info;
  // A character the font has is still not found until it has been requested at this size.
  EXPECT_FALSE(font->GetCharacterInfo(U'_', info, 30));
  font->RequestCharactersInTexture("_", 30);
  ASSERT_TRUE(font->GetCharacterInfo(U'_', info, 30));
  // The underscore is a flat bar below the baseline.
  EXPECT_GT(info.glyphHeight(), 0);
  EXPECT_LT(info.glyphHeight(), 6);
  // maxY is measured from the baseline, so zero or less puts the top of the bar on or under it.
  EXPECT_LE(info.maxY, 0);
  EXPECT_GT(info.advance, 10);
  EXPECT_GT(info.uv.width, 0);
  EXPECT_LE(info.uv.x + info.uv.width, 1);
  // A character no font of the chain has is not there.
  font->RequestCharactersInTexture("\xF0\xA0\x80\x80", 30);  // U+20000
  // HasCharacter searches the whole chain: 中 is found here through the CJK fallback, while DejaVu
  // Sans alone, two lines down, lacks it.
  EXPECT_FALSE(font->HasCharacter(0x20000));
  EXPECT_FALSE(font->GetCharacterInfo(0x20000, info, 30));
  EXPECT_TRUE(font->HasCharacter(U'中'));
  EXPECT_FALSE(LoadFace(kDejaVu)->HasCharacter(U'中'));
}

TEST(FontTest, MetricsScaleWithTheSize) {
  auto font = LoadFace(kDejaVu);
  const FaceMetrics m12 = font->Metrics(12), m24 = font->Metrics(24);
  EXPECT_GT(m12.ascender, 0);
  EXPECT_LT(m12.descender, 0);
  // The tolerance of 0.01 calls for fractional metrics. Rounding each size to whole pixels could
  // put the doubled value off by as much as one.
  EXPECT_NEAR(m24.lineHeight(), 2 * m12.lineHeight(), 0.01);
  EXPECT_NEAR(m24.ascender, 2 * m12.ascender, 0.01);
}

TEST(GlyphAtlasTest, GrowsKeepingItsGlyphsAndStartsOverWhenFullAtItsLargestSize) {
  // The texture starts at 32×32 and may grow to 64×64.
  GlyphAtlas atlas(32, 64);
  std::basic_string<uint8_t> ink(10 * 10, 200);
  auto first = atlas.Add(10, 10, ink.data());
  ASSERT_TRUE(first);
  const uint32_t generation = atlas.generation();
  // Fill the first 32×32: nine glyphs of 11×11 with padding; the tenth grows the texture.
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(atlas.Add(10, 10, ink.data()));
  EXPECT_EQ(atlas.texture()->width(), 64);
  // Growing changes the generation, which tells a holder of older texture coordinates that they no
  // longer apply.
  EXPECT_GT(atlas.generation(), generation);
  // The first glyph's pixels moved with it: its top-left pixel (top row first in the bitmap).
  EXPECT_EQ(atlas.texture()->GetPixel32(first->x, first->y + 9).a, 200);
  EXPECT_EQ(atlas.texture()->GetPixel32(first->x + 10, first->y).a, 0);  // the padding
  // 64×64 holds 25 such glyphs; the next does not fit.
  int added = 10;
  while (atlas.Add(10, 10, ink.data())) ++added;
  // The count starts at the ten glyphs already in. A row of 64 takes five, as a sixth would end at
  // 6 × 10 + 5 = 65, and five such rows make 25.
  EXPECT_EQ(added, 25);
  // At 70 texels wide this glyph exceeds the largest texture, so no amount of free space would
  // help.
  EXPECT_FALSE(atlas.Add(70, 5, ink.data()));
  const uint32_t clears = atlas.clears();
  // Clearing drops the glyphs and goes back to the starting size, so places handed out earlier are
  // void.
  atlas.Clear();
  EXPECT_EQ(atlas.clears(), clears + 1);
  EXPECT_EQ(atlas.texture()->width(), 32);
  EXPECT_TRUE(atlas.Add(10, 10, ink.data()));
}

TEST(GlyphAtlasTest, GlyphsOnOneShelfAreOneUploadOfWhiteTexelsWithCoverageAlpha) {
  GlyphAtlas atlas(64, 64);
  std::basic_string<uint8_t> ink(12 * 30, 0);
  // The 144 bytes that `b` reads are all different, so a flipped or shifted row or column shows up
  // as a mismatch.
  for (size_t i = 0; i < ink.size(); ++i) ink[i] = static_cast<uint8_t>(i % 251);
  // Taking the changes also empties the record, so the regions counted below come from the glyphs
  // added after this.
  atlas.texture()->TakeChanges();
  auto a = atlas.Add(10, 12, ink.data()), b = atlas.Add(12, 12, ink.data(), 12), c = atlas.Add(8, 10, ink.data());
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(a->y, c->y) << "one shelf";
  auto changes = atlas.texture()->TakeChanges();
  ASSERT_EQ(changes.regions.size(), 1u);
  EXPECT_EQ(changes.regions[0].x, a->x);
  // The region runs from the left of `a` to the right of `c`: with gaps of one texel, 10 + 1 + 12
  // + 1 + 8 = 32. Its height is that of the tallest glyph, 12, though `c` has only 10 rows.
  EXPECT_EQ(changes.regions[0].width, c->x + c->width - a->x);
  EXPECT_EQ(changes.regions[0].height, 12);
  ASSERT_TRUE(atlas.Add(6, 30, ink.data()));  // too tall for that shelf: a new one, a new region
  EXPECT_EQ(atlas.texture()->TakeChanges().regions.size(), 1u);
  // Texels: white, the bitmap's rows (top first) as alpha bottom up, a transparent white padding.
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 12; ++col) {
      const Color32 t = atlas.texture()->GetPixel32(b->x + col, b->y + row);
      // Texture row 0 is the bottom one, so it holds the bitmap's last row: (11 - 0) × 12 = 132,
      // bytes 132 to 143.
      EXPECT_EQ(t, (Color32{255, 255, 255, ink[static_cast<size_t>((11 - row) * 12 + col)]}));
    }
  // The padding is white too, so filtering across a glyph's edge fades its alpha without darkening
  // its colour.
  EXPECT_EQ(atlas.texture()->GetPixel32(b->x + 12, b->y), (Color32{255, 255, 255, 0}));
  EXPECT_EQ(atlas.texture()->GetPixel32(b->x, b->y + 12), (Color32{255, 255, 255, 0}));
}

TEST(GlyphAtlasTest, AFontTellsItsTextsWhenItsAtlasIsRebuilt) {
  auto font = LatinWithCjk();
  int rebuilt = 0;
  const int token = font->AddRebuildListener([&](Font&) { ++rebuilt; });
  // 500 CJK glyphs at 48 px need far more than the first 256×256 texture.
  std::string text;
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 500; ++cp) AppendUtf8(text, cp);
  font->RequestCharactersInTexture(text, 48);
  EXPECT_GT(rebuilt, 0);
  // At about 40 × 40 texels each, 500 glyphs cover some 800,000 texels, well over the 262,144 of a
  // 512×512 texture.
  EXPECT_GE(font->texture()->width(), 1024);
  CharacterInfo info;
  // The first character requested must still resolve after the rebuilds that the later ones
  // caused.
  ASSERT_TRUE(font->GetCharacterInfo(0x4E00, info, 48));
  EXPECT_LE(info.uv.y + info.uv.height, 1.0f);
  font->RemoveRebuildListener(token);
  const int before = rebuilt;
  // U+4E00 and U+4E01 again, but at a new size, so the earlier glyphs do not serve. With the
  // listener removed, the count must stay put whatever this does to the atlas.
  font->RequestCharactersInTexture("\xE4\xB8\x80\xE4\xB8\x81", 200);
  EXPECT_EQ(rebuilt, before);
}

// Points the global resources path at a temporary folder holding two font files, and puts it back
// afterwards. GoogleTest builds a new fixture object for each test, so no test sees another's
// files.
class FontAssetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Application::info().resourcesPath;
    Application::info().resourcesPath = dir_.path();
    std::filesystem::create_directories(dir_ / "Fonts");
    std::filesystem::copy_file(kDejaVu, dir_ / "Fonts/Latin.ttf");
    std::filesystem::copy_file(kDejaVuBold, dir_ / "Fonts/LatinBold.ttf");
    // The cache is emptied on both sides of a test. Otherwise a font loaded under the same name
    // from an earlier folder could be returned in place of this one.
    Resources::ClearCache();
  }
  void TearDown() override {
    Application::info().resourcesPath = saved_;
    Resources::ClearCache();
  }
  testkit::TempDir dir_;
  std::filesystem::path saved_;
};

TEST_F(FontAssetTest, FontFilesAndComposedFontsLoadByName) {
  // Faces and fallbacks are given as resource names, without a file extension, just as they are
  // passed to Load.
  testkit::WriteFile(dir_ / "Fonts/Ui.fontsettings",
                     R"({"faces": {"normal": "Fonts/Latin", "bold": "Fonts/LatinBold"}, "fallbacks": ["Fonts/Latin"]})");
  auto latin = Resources::Load<Font>("Fonts/Latin");
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->familyName(), "DejaVu Sans");
  auto ui = Resources::Load<Font>("Fonts/Ui");
  ASSERT_TRUE(ui);
  EXPECT_TRUE(ui->face(ui->FaceFor(U'A', FontStyle::Bold)).face->isBold());
  ASSERT_EQ(ui->fallbacks().size(), 1u);
  // The fallback is the very font loaded by name above, not a second copy of it.
  EXPECT_EQ(ui->fallbacks()[0], latin);
}

TEST_F(FontAssetTest, FontsLoadFromBundles) {
  BundleWriter w("fonts.ab");
  std::string error;
  ASSERT_TRUE(w.AddFile(kDejaVuBold, &error, "bold")) << error;
  ASSERT_TRUE(w.AddFile(kDejaVu, &error, "latin")) << error;
  // Inside a bundle the settings refer to fonts by the names they were added under, here "latin"
  // and "bold", not by resource paths.
  w.Add("ui", AssetKind::FontSettings, ToBytes(R"({"faces": {"normal": "latin"}, "fallbacks": ["bold"]})"));
  ASSERT_TRUE(w.WriteFile(dir_ / "fonts.ab", &error)) << error;
  auto bundle = AssetBundle::LoadFromFile(dir_ / "fonts.ab", &error);
  ASSERT_TRUE(bundle) << error;
  auto ui = bundle->LoadAsset<Font>("ui");
  ASSERT_TRUE(ui);
  EXPECT_TRUE(ui->HasCharacter(U'A'));
  EXPECT_EQ(ui->fallbacks()[0], bundle->LoadAsset<Font>("bold"));
  bundle->Unload(true);
}

TEST_F(FontAssetTest, BitmapFontsReadTheirTableAndRefuseGlyphsOutsideTheTexture) {
  // The texture is 40×20, room for two cells of 20×20. In the Bad table the rect starts at 30 and
  // is 20 wide, so it ends at 50, past the right edge.
  auto png = Texture2D(40, 20).EncodeToPNG();
  testkit::WriteFile(dir_ / "Fonts/digits.png", std::string(png.begin(), png.end()));
  testkit::WriteFile(dir_ / "Fonts/Digits.fontsettings", R"({"texture": "Fonts/digits", "size": 20, "ascender": 16,
    "lineHeight": 20, "glyphs": [{"code": 48, "uv": [0, 0, 20, 20], "vert": [0, -4, 18, 20], "advance": 19},
                                 {"code": 49, "uv": [20, 0, 20, 20], "vert": [0, -4, 18, 20], "advance": 19}]})");
  testkit::WriteFile(dir_ / "Fonts/Bad.fontsettings", R"({"texture": "Fonts/digits", "size": 20, "lineHeight": 20,
    "glyphs": [{"code": 48, "uv": [30, 0, 20, 20], "vert": [0, 0, 1, 1], "advance": 1}]})");
  auto digits = Resources::Load<Font>("Fonts/Digits");
  ASSERT_TRUE(digits);
  EXPECT_FALSE(digits->dynamic());
  EXPECT_EQ(digits->fontSize(), 20);
  CharacterInfo one;
  // No request comes first, unlike with a dynamic font: the table already holds the glyph. Size 40
  // over the font's 20 doubles the advance, 19 × 2 = 38, while uv.x stays a fraction of the
  // texture, 20 / 40 = 0.5.
  ASSERT_TRUE(digits->GetCharacterInfo(U'1', one, 40));  // twice the font's own size
  EXPECT_FLOAT_EQ(one.advance, 38);
  EXPECT_FLOAT_EQ(one.uv.x, 0.5f);
  EXPECT_FALSE(digits->HasCharacter(U'2'));
  // The capture has to be in place before the load, which returns only null and leaves the reason
  // in the log.
  LogCapture log;
  EXPECT_EQ(Resources::Load<Font>("Fonts/Bad"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "the uv rect lies outside the texture"));
}

}  // namespace
