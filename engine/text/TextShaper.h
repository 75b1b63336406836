// Shapes runs of UTF-16 text with HarfBuzz: kerning, ligatures and marks, with each glyph's cluster
// being the index of the first UTF-16 unit it came from (in the whole text, not the run).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

typedef struct hb_buffer_t hb_buffer_t;
typedef struct hb_font_t hb_font_t;

namespace engine {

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

  // Appends the glyphs of units [start, start + length) of `text` (the rest is context), left to right.
  void Shape(hb_font_t* font, std::u16string_view text, size_t start, size_t length, std::vector<ShapedGlyph>& out);

 private:
  hb_buffer_t* buffer_;
};

}  // namespace engine
