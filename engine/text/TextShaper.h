// Shapes runs of UTF-16 text with HarfBuzz: kerning, ligatures and marks, with each glyph's cluster
// being the index of the first UTF-16 unit it came from (in the whole text, not the run).
//
// A run is shaped in pieces where no OpenType lookup of its face can reach across (beside a space,
// between two CJK characters: see FontFace::LookupGlyphs), and each piece is shaped once per face and
// size and copied from the face's ShapeCache after that: the same result as shaping the run whole,
// for a fraction of the work on text made of words seen before.
#pragma once

#include <cstdint>
#include <string_view>
#include <span>
#include <vector>

typedef struct hb_buffer_t hb_buffer_t;
typedef struct hb_font_t hb_font_t;

namespace engine {

class FontFace;

struct ShapedGlyph {
  uint32_t glyph = 0;
  uint32_t cluster = 0;
  float advance = 0, xOffset = 0, yOffset = 0;  // pixels
};

class TextShaper {
 public:
  TextShaper();
  ~TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  // Appends the glyphs of units [start, start + length) of `text` (the rest is context), left to
  // right, shaped at a pixel size as `script` (a HarfBuzz script tag; 0: guessed from the run).
  void Shape(FontFace& face, int pixelSize, uint32_t script, std::u16string_view text, size_t start, size_t length,
             std::vector<ShapedGlyph>& out);
  // The same, with HarfBuzz on the whole run and no cache.
  void ShapeWhole(hb_font_t* font, uint32_t script, std::u16string_view text, size_t start, size_t length,
                  std::vector<ShapedGlyph>& out);

 private:
  hb_buffer_t* buffer_;
  struct Piece {
    size_t from, to;  // units of the text
    std::span<const ShapedGlyph> cached, shaped;
  };
  std::vector<Piece> pieces_;
  std::vector<ShapedGlyph> stretch_;
};

}  // namespace engine
