#include "engine/text/TextShaper.h"

#include <hb.h>

namespace engine {

TextShaper::TextShaper() : buffer_(hb_buffer_create()) {}
TextShaper::~TextShaper() { hb_buffer_destroy(buffer_); }

void TextShaper::Shape(hb_font_t* font, std::u16string_view text, size_t start, size_t length, std::vector<ShapedGlyph>& out) {
  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_utf16(buffer_, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<unsigned>(start), static_cast<int>(length));
  hb_buffer_guess_segment_properties(buffer_);
  // The kit lays text out left to right; right-to-left scripts are not among the game's languages.
  hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
  hb_shape(font, buffer_, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
  for (unsigned i = 0; i < count; ++i)
    out.push_back({info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance) / 64.0f,
                   static_cast<float>(pos[i].x_offset) / 64.0f, static_cast<float>(pos[i].y_offset) / 64.0f});
}

}  // namespace engine
