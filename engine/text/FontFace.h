// One scalable font face (a TrueType/OpenType file, or one face of a collection), as FreeType
// rasterises it and HarfBuzz shapes it.
//
// The face keeps the file's bytes; both libraries read them in place. Each face has its own FreeType
// library instance, so faces may be opened on the loading workers; a face itself is used on the frame
// loop only. Shaping uses HarfBuzz's own OpenType tables (no FreeType state), rasterising uses FreeType.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/Bytes.h"

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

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

  // The glyph id of a code point, 0 when the face lacks it.
  uint32_t GlyphIndex(char32_t cp) const;
  FaceMetrics Metrics(int pixelSize) const;
  // A HarfBuzz font at a pixel size (positions in 1/64 pixel), kept while the face lives.
  hb_font_t* ShapingFont(int pixelSize);
  // Renders a glyph at a pixel size; synthetic bold thickens the outline, synthetic italic slants it.
  bool Render(uint32_t glyph, int pixelSize, bool syntheticBold, bool syntheticItalic, GlyphBitmap& out);
  // Extra advance that synthetic bold adds to every glyph at a size.
  static float SyntheticBoldAdvance(int pixelSize) { return static_cast<float>(pixelSize) / 24.0f; }

 private:
  FontFace() = default;
  struct Ft;
  std::shared_ptr<const Bytes> bytes_;
  std::unique_ptr<Ft> ft_;
  hb_face_t* hbFace_ = nullptr;
  hb_font_t* hbFont_ = nullptr;  // unscaled, for coverage queries
  std::unordered_map<int, hb_font_t*> sized_;
  std::string family_;
  bool bold_ = false, italic_ = false;
  int upem_ = 1000;
  int ftSize_ = -1;
};

}  // namespace engine
