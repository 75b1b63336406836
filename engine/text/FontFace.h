// One scalable font face (a TrueType/OpenType file, or one face of a collection), as FreeType
// rasterises it and HarfBuzz shapes it.
//
// The face keeps the file's bytes; both libraries read them in place. Each face has its own FreeType
// library instance, so faces may be opened on the loading workers; a face itself is used on the frame
// loop only. Shaping uses HarfBuzz's own OpenType tables (no FreeType state), rasterising uses FreeType.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Bytes.h"
#include "engine/text/ShapeCache.h"

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;
typedef struct hb_set_t hb_set_t;

namespace engine {

// Line metrics in pixels at one size (y up: the descender is negative).
struct FaceMetrics {
  float ascender = 0, descender = 0, lineGap = 0;
  float lineHeight() const { return ascender - descender + lineGap; }
};

// A glyph bitmap: 8-bit coverage rows top row first (`pitch` bytes apart), placed by its bearing from
// the pen position on the baseline (left, top; y up), and the pen's advance in pixels. The rows belong
// to the face and stay valid until it renders again.
struct GlyphBitmap {
  int width = 0, height = 0, left = 0, top = 0, pitch = 0;
  float advance = 0;
  const uint8_t* coverage = nullptr;
};

class FontFace {
 public:
  // The face `index` of a font file; null with `error` set when the bytes are not a font.
  static std::shared_ptr<FontFace> Open(std::shared_ptr<const Bytes> bytes, int index, std::string* error);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& familyName() const { return family_; }
  bool isBold() const { return bold_; }
  bool isItalic() const { return italic_; }
  int unitsPerEm() const { return upem_; }

  // The glyph id of a code point, 0 when the face lacks it. Recent answers are kept in a small
  // table in front of the font's character map (layout asks for every character it shapes).
  uint32_t GlyphIndex(char32_t cp) const {
    const Mapped& m = mapped_[cp & (kMapped - 1)];
    return m.cp == cp ? m.glyph : MapGlyph(cp);
  }
  FaceMetrics Metrics(int pixelSize) const;
  // A HarfBuzz font at a pixel size (positions in 1/64 pixel), kept while the face lives.
  hb_font_t* ShapingFont(int pixelSize);
  // The pieces of text shaped at a pixel size so far.
  ShapeCache& ShapedPieces(int pixelSize);
  // Every glyph an OpenType lookup of the default horizontal shaping of `script` (a HarfBuzz script
  // tag; 0 for none) may read or write, context included; null when the face also shapes with tables
  // that set cannot speak for (legacy kerning without OpenType kerning, AAT). Text may be shaped in
  // pieces split beside a glyph outside the set: no lookup reaches across it.
  const hb_set_t* LookupGlyphs(uint32_t script);
  // Renders a glyph at a pixel size; synthetic bold thickens the outline, synthetic italic slants it.
  bool Render(uint32_t glyph, int pixelSize, bool syntheticBold, bool syntheticItalic, GlyphBitmap& out);
  // Extra advance that synthetic bold adds to every glyph at a size.
  static float SyntheticBoldAdvance(int pixelSize) { return static_cast<float>(pixelSize) / 24.0f; }

 private:
  FontFace() = default;
  uint32_t MapGlyph(char32_t cp) const;
  struct Mapped {
    char32_t cp = 0xFFFFFFFF;  // none
    uint32_t glyph = 0;
  };
  static constexpr size_t kMapped = 2048;
  mutable std::array<Mapped, kMapped> mapped_{};
  struct Ft;
  std::shared_ptr<const Bytes> bytes_;
  std::unique_ptr<Ft> ft_;
  hb_face_t* hbFace_ = nullptr;
  hb_font_t* hbFont_ = nullptr;  // unscaled, for coverage queries
  struct Sized {
    hb_font_t* font = nullptr;
    std::unique_ptr<ShapeCache> pieces;
  };
  Sized& SizedAt(int pixelSize);
  std::unordered_map<int, Sized> sized_;
  std::vector<std::pair<uint32_t, hb_set_t*>> lookupGlyphs_;  // by script
  std::string family_;
  bool bold_ = false, italic_ = false;
  int upem_ = 1000;
  int ftSize_ = -1;
};

}  // namespace engine
