// Shaping in cached pieces gives what HarfBuzz gives for the whole run: same glyphs, clusters,
// advances and offsets, cold and from the cache, on the test fonts' kerning, marks and CJK.
#include <gtest/gtest.h>

#include <hb.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Utf.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextShaper.h"
#include "tests/engine/text/TestFonts.h"

namespace {

using namespace engine;

// The file is read in full and copied into a shared buffer for the face, since the string is gone
// when this returns. A null face becomes an exception naming the path, so a file that does not
// open as a font fails the running test before a case dereferences it.
std::shared_ptr<FontFace> OpenFace(const std::filesystem::path& file) {
  std::string bytes = testkit::ReadFile(file);
  auto face = FontFace::Open(std::make_shared<const Bytes>(bytes.begin(), bytes.end()), 0, nullptr);
  if (!face) throw std::runtime_error(file.string());
  return face;
}

// The size check is fatal, so the loop can't index past the end of `got`; it returns from this
// helper alone and the caller carries on. The field checks are not fatal, so one run reports every
// field that differs. Values must be equal exactly, without a tolerance.
void ExpectSame(const std::vector<ShapedGlyph>& want, const std::vector<ShapedGlyph>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("glyph " + std::to_string(i));
    EXPECT_EQ(want[i].glyph, got[i].glyph);
    EXPECT_EQ(want[i].cluster, got[i].cluster);
    EXPECT_EQ(want[i].advance, got[i].advance);
    EXPECT_EQ(want[i].xOffset, got[i].xOffset);
    EXPECT_EQ(want[i].yOffset, got[i].yOffset);
  }
}

TEST(TextShaperTest, PiecesShapeAsTheWholeRunDoes) {
  // These own the faces for the whole test; the cases below hold raw pointers taken with get().
  auto latin = OpenFace(textfixture::kDejaVu), bold = OpenFace(textfixture::kDejaVuBold), cjk = OpenFace(textfixture::kMicroHei);
  struct Case {
    const char* name;
    FontFace* face;
    hb_script_t script;
    const char* text;
  };
  const Case cases[] = {
      {"kerning", latin.get(), HB_SCRIPT_LATIN, "AVATAR To Ty Wo, Yo! LT P. \"Vá\" F. fjord office 1/2 -- T-Wa"},
      {"bold kerning", bold.get(), HB_SCRIPT_LATIN, "AVATAR To Ty Wo, Yo! LT P. \"Vá\" F. The quick brown fox"},
      {"marks", latin.get(), HB_SCRIPT_LATIN, "cafe\xCC\x81 n\xCC\x83o a \xCC\x88x A\xCC\x8A\xCC\x81 ."},
      {"joiners", latin.get(), HB_SCRIPT_LATIN, "A\xE2\x80\x8D" "B soft\xC2\xADhyphen x\xEF\xB8\x8Fy a\xE2\x80\x8C" "b"},
      {"missing glyphs", latin.get(), HB_SCRIPT_LATIN, "a\xF0\x9F\x98\x80" "b \xE4\xB8\xAD x"},
      {"no script", latin.get(), HB_SCRIPT_INVALID, "123, 456! (7.89) -- ..."},
      {"cjk", cjk.get(), HB_SCRIPT_HAN, "懒惰的狗，然后继续前进。「你好」《书》……！？"},
      {"cjk face latin", cjk.get(), HB_SCRIPT_LATIN, "Mixed text AV To, Ty."},
  };
  TextShaper shaper;
  for (const Case& c : cases) {
    for (int size : {13, 20}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size));
      // Inside a longer text, so clusters count from the text's start.
      const std::u16string units = Utf8ToUtf16(std::string("<<") + c.text + ">>");
      // The "<<" and ">>" are two UTF-16 units each, so the run starts at unit 2 and is four units
      // shorter than the text.
      const size_t start = 2, length = units.size() - 4;
      const auto script = static_cast<uint32_t>(c.script);
      std::vector<ShapedGlyph> whole, cold, warm;
      // The reference comes from ShapeWhole. The two Shape calls then take identical arguments, so
      // the second finds what the first left in the face's cache.
      shaper.ShapeWhole(c.face->ShapingFont(size), script, units, start, length, whole);
      shaper.Shape(*c.face, size, script, units, start, length, cold);
      shaper.Shape(*c.face, size, script, units, start, length, warm);
      ExpectSame(whole, cold);
      ExpectSame(whole, warm);
    }
  }
  // The splitting is real: words and characters were cached one by one.
  EXPECT_NE(latin->LookupGlyphs(HB_SCRIPT_LATIN), nullptr);
  // Five cases use this face at size 20. Caching whole runs would leave at most five pieces, so
  // more than 20 means the runs were split.
  EXPECT_GT(latin->ShapedPieces(20).size(), 20u);
  EXPECT_GE(cjk->ShapedPieces(20).size(), 20u);
}

TEST(ShapeCacheTest, FindsWhatWasAddedAndStartsOverWhenFull) {
  ShapeCache cache;
  const ShapedGlyph g[2] = {{5, 0, 10, 0, 0}, {6, 1, 11, 0, 0}};
  cache.Add(u"ab", g);
  ASSERT_EQ(cache.Find(u"ab").size(), 2u);
  EXPECT_EQ(cache.Find(u"ab")[1].glyph, 6u);
  // A key matches as a whole: neither a prefix nor the same units in another order hits, and a
  // miss is an empty result.
  EXPECT_TRUE(cache.Find(u"a").empty());
  EXPECT_TRUE(cache.Find(u"ba").empty());
  // The loop watches the cache's size, not `i`, because "ab" already holds one place.
  for (size_t i = 0; cache.size() < ShapeCache::kMaxPieces; ++i) cache.Add(Utf8ToUtf16("w" + std::to_string(i)), {g, 1});
  cache.Add(u"last", g);
  // Adding to a full cache drops all the old pieces first, then stores the new one, which leaves
  // exactly one.
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.Find(u"ab").empty());
  EXPECT_EQ(cache.Find(u"last").size(), 2u);
}

}  // namespace
