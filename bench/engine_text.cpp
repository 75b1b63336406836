// The text engine against the plain work under it, in the same run:
//
//   Layout      2,000 UTF-16 units of Latin and CJK wrapped at 400 px, glyphs already in the atlas
//               (Generator)                          vs a loop summing the cached advances of the same
//               units (Baseline); HarfBuzz shaping the same runs alone (HarfBuzz); the same text
//               laid out again, its shaping kept (Reflow: what new extents or alignment cost). The
//               text repeats one sentence, so after the first layout its words come from the
//               fonts' shaping caches.
//   NewWords    the same at 2,000 units of words never seen before (random letters, CJK characters
//               from a warm set): each layout a different text, so every Latin word is shaped anew
//               (Generator) vs the cached-advance loop (Baseline) and HarfBuzz alone (HarfBuzz)
//   FirstLayout 500 CJK characters at 24 px never drawn before: the generator rasterises them into
//               a fresh font's atlas (Generator)     vs FreeType loading and rendering the same 500
//               glyphs alone (Baseline)
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/Utf.h"
#include "engine/text/TextGenerator.h"

namespace {

using namespace engine;

const char* kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

Bytes ReadBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::shared_ptr<Font> MakeFont() {
  auto font = Font::FromFaceFile("latin", ReadBytes(kLatin), 0, nullptr);
  font->AddFallback(Font::FromFaceFile("cjk", ReadBytes(kCjk), 0, nullptr));
  return font;
}

std::string MixedText(size_t units) {
  const std::string piece = "The quick brown fox jumps over 懒惰的狗，然后继续前进。";
  std::string text;
  while (Utf16Length(text) + Utf16Length(piece) <= units) text += piece;
  while (Utf16Length(text) < units) text += "a";
  return text;
}

TextGenerationSettings Settings(std::shared_ptr<Font> font) {
  TextGenerationSettings s;
  s.font = std::move(font);
  s.fontSize = 20;
  s.generationExtents = {400, 100000};
  s.horizontalOverflow = HorizontalWrapMode::Wrap;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  return s;
}

struct Warm {
  std::shared_ptr<Font> font = MakeFont();
  std::string text = MixedText(2000);
  TextGenerator generator;
  Warm() { generator.Populate(text, Settings(font)); }
};
Warm& warm() {
  static Warm w;
  return w;
}

void Layout_Baseline(benchmark::State& state) {
  Warm& w = warm();
  std::unordered_map<char16_t, float> advances;
  const std::u16string units = Utf8ToUtf16(w.text);
  for (size_t i = 0; i < units.size(); ++i) advances[units[i]] = w.generator.characters()[i].charWidth;
  for (auto _ : state) {
    float sum = 0;
    for (char16_t u : units) sum += advances.find(u)->second;
    benchmark::DoNotOptimize(sum);
  }
}

void Layout_Generator(benchmark::State& state) {
  Warm& w = warm();
  const TextGenerationSettings s = Settings(w.font);
  for (auto _ : state) {
    w.generator.Invalidate();
    w.generator.Populate(w.text, s);
    benchmark::DoNotOptimize(w.generator.quads().data());
  }
  state.counters["lines"] = static_cast<double>(w.generator.lines().size());
}

void Layout_Reflow(benchmark::State& state) {
  Warm& w = warm();
  const TextGenerationSettings s = Settings(w.font);
  for (auto _ : state) {
    w.generator.InvalidatePlacement();
    w.generator.Populate(w.text, s);
    benchmark::DoNotOptimize(w.generator.quads().data());
  }
}

// The runs the generator shapes: Latin stretches with the Latin face, CJK with the CJK face.
struct ShapingRuns {
  struct Run {
    size_t start, length;
    hb_font_t* font;
  };
  std::u16string units;
  std::vector<Run> runs;
  ShapingRuns(Font& font, const std::string& text) : units(Utf8ToUtf16(text)) {
    Font& cjk = *font.fallbacks()[0];
    hb_font_t* latinFont = font.face(font.FaceFor(U'a', FontStyle::Normal)).face->ShapingFont(20);
    hb_font_t* cjkFont = cjk.face(cjk.FaceFor(U'中', FontStyle::Normal)).face->ShapingFont(20);
    for (size_t i = 0; i < units.size();) {
      const bool isCjk = units[i] >= 0x3000;
      size_t j = i;
      while (j < units.size() && (units[j] >= 0x3000) == isCjk) ++j;
      runs.push_back({i, j - i, isCjk ? cjkFont : latinFont});
      i = j;
    }
  }
  void Shape(hb_buffer_t* buffer) const {
    for (const Run& r : runs) {
      hb_buffer_clear_contents(buffer);
      hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(units.data()), static_cast<int>(units.size()),
                          static_cast<unsigned>(r.start), static_cast<int>(r.length));
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(r.font, buffer, nullptr, 0);
      benchmark::DoNotOptimize(hb_buffer_get_glyph_positions(buffer, nullptr));
    }
  }
};

void Layout_HarfBuzz(benchmark::State& state) {
  Warm& w = warm();
  const ShapingRuns runs(*w.font, w.text);
  hb_buffer_t* buffer = hb_buffer_create();
  for (auto _ : state) runs.Shape(buffer);
  hb_buffer_destroy(buffer);
}

// 2,000 units of words nobody has seen: random lowercase words, a CJK stretch after every few.
struct NewWords {
  static constexpr int kTexts = 64;
  std::shared_ptr<Font> font = MakeFont();
  std::vector<std::string> texts;
  TextGenerator generator;
  std::unordered_map<char16_t, float> advances;
  NewWords() {
    std::mt19937 random(7);
    const std::u16string cjk = Utf8ToUtf16("懒惰的狗然后继续前进我们今天去城里买东西看电影吃饭回家");
    for (int t = 0; t < kTexts; ++t) {
      std::string text;
      for (int word = 0; Utf16Length(text) < 1990; ++word) {
        const int letters = 2 + static_cast<int>(random() % 8);
        for (int k = 0; k < letters; ++k) text += static_cast<char>('a' + random() % 26);
        text += ' ';
        if (word % 5 == 4)
          for (int k = 0; k < 6; ++k) AppendUtf8(text, cjk[random() % cjk.size()]);
      }
      while (Utf16Length(text) < 2000) text += "a";
      texts.push_back(text);
      generator.Populate(text, Settings(font));  // every glyph into the atlas
      const std::u16string units = Utf8ToUtf16(text);
      for (size_t i = 0; i < units.size(); ++i) advances[units[i]] = generator.characters()[i].charWidth;
    }
  }
};
NewWords& newWords() {
  static NewWords w;
  return w;
}

void NewWords_Baseline(benchmark::State& state) {
  NewWords& w = newWords();
  std::vector<std::u16string> units;
  for (auto& t : w.texts) units.push_back(Utf8ToUtf16(t));
  size_t next = 0;
  for (auto _ : state) {
    float sum = 0;
    for (char16_t u : units[next++ % units.size()]) sum += w.advances.find(u)->second;
    benchmark::DoNotOptimize(sum);
  }
}

void NewWords_Generator(benchmark::State& state) {
  NewWords& w = newWords();
  const TextGenerationSettings s = Settings(w.font);
  size_t next = 0;
  for (auto _ : state) {
    w.generator.Populate(w.texts[next++ % w.texts.size()], s);  // a different text each time
    benchmark::DoNotOptimize(w.generator.quads().data());
  }
}

void NewWords_HarfBuzz(benchmark::State& state) {
  NewWords& w = newWords();
  std::vector<ShapingRuns> runs;
  for (auto& t : w.texts) runs.emplace_back(*w.font, t);
  hb_buffer_t* buffer = hb_buffer_create();
  size_t next = 0;
  for (auto _ : state) runs[next++ % runs.size()].Shape(buffer);
  hb_buffer_destroy(buffer);
}

std::string NewCjk(char32_t first) {
  std::string text;
  for (char32_t cp = first; cp < first + 500; ++cp) AppendUtf8(text, cp);
  return text;
}

void FirstLayout_Baseline(benchmark::State& state) {
  const Bytes bytes = ReadBytes(kCjk);
  FT_Library library;
  FT_Init_FreeType(&library);
  for (auto _ : state) {
    state.PauseTiming();
    FT_Face face;
    FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, 24);
    state.ResumeTiming();
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 500; ++cp) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT);
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
    state.PauseTiming();
    FT_Done_Face(face);
    state.ResumeTiming();
  }
  FT_Done_FreeType(library);
}

void FirstLayout_Generator(benchmark::State& state) {
  const std::string text = NewCjk(0x4E00);
  for (auto _ : state) {
    state.PauseTiming();
    auto font = MakeFont();
    auto generator = std::make_unique<TextGenerator>();
    auto s = Settings(font);
    s.fontSize = 24;
    state.ResumeTiming();
    generator->Populate(text, s);
    benchmark::DoNotOptimize(generator->quads().data());
    state.PauseTiming();
    generator.reset();  // it holds the font too: both go outside the timing, as the face does above
    s.font.reset();
    font.reset();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(Layout_Baseline);
BENCHMARK(Layout_Generator);
BENCHMARK(Layout_HarfBuzz);
BENCHMARK(Layout_Reflow);
BENCHMARK(NewWords_Baseline);
BENCHMARK(NewWords_Generator);
BENCHMARK(NewWords_HarfBuzz);
BENCHMARK(FirstLayout_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstLayout_Generator)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
