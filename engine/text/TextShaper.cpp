#include "engine/text/TextShaper.h"

#include <hb.h>

#include <algorithm>

#include "engine/Utf.h"
#include "engine/text/FontFace.h"

namespace engine {

namespace {

// Characters that shape together with their neighbours whatever the font's lookups say: marks
// (they attach to the character before), and default ignorables (joiners, variation selectors, soft
// hyphens), which HarfBuzz hides or uses to steer the glyphs around them.
bool Joins(char32_t cp) {
  if (cp < 0x300) return cp == 0xAD;
  if (cp == 0x034F || cp == 0x061C || cp == 0x115F || cp == 0x1160 || cp == 0x17B4 || cp == 0x17B5 || cp == 0x3164 ||
      cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0x180B && cp <= 0x180F) || (cp >= 0x200B && cp <= 0x200F) ||
      (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
      (cp >= 0x1BCA0 && cp <= 0x1BCA3) || (cp >= 0x1D173 && cp <= 0x1D17A) || (cp >= 0xE0000 && cp <= 0xE0FFF))
    return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
}

void Run(hb_buffer_t* buffer, hb_font_t* font, uint32_t script, std::u16string_view text, size_t start, size_t length) {
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<unsigned>(start), static_cast<int>(length));
  if (script) hb_buffer_set_script(buffer, static_cast<hb_script_t>(script));
  hb_buffer_guess_segment_properties(buffer);
  // The kit lays text out left to right; right-to-left scripts are not among the game's languages.
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_shape(font, buffer, nullptr, 0);
}

void Collect(hb_buffer_t* buffer, uint32_t clusterBase, std::vector<ShapedGlyph>& out) {
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  for (unsigned i = 0; i < count; ++i)
    out.push_back({info[i].codepoint, info[i].cluster + clusterBase, static_cast<float>(pos[i].x_advance) / 64.0f,
                   static_cast<float>(pos[i].x_offset) / 64.0f, static_cast<float>(pos[i].y_offset) / 64.0f});
}

}  // namespace

TextShaper::TextShaper() : buffer_(hb_buffer_create()) {}
TextShaper::~TextShaper() { hb_buffer_destroy(buffer_); }

void TextShaper::ShapeWhole(hb_font_t* font, uint32_t script, std::u16string_view text, size_t start, size_t length,
                            std::vector<ShapedGlyph>& out) {
  Run(buffer_, font, script, text, start, length);
  Collect(buffer_, 0, out);
}

void TextShaper::Shape(FontFace& face, int pixelSize, uint32_t script, std::u16string_view text, size_t start, size_t length,
                       std::vector<ShapedGlyph>& out) {
  hb_font_t* font = face.ShapingFont(pixelSize);
  const hb_set_t* lookupGlyphs = face.LookupGlyphs(script);
  if (!lookupGlyphs) {
    ShapeWhole(font, script, text, start, length, out);
    return;
  }
  ShapeCache& cache = face.ShapedPieces(pixelSize);
  // Split before a character when it or the one before is free of every lookup (and neither joins
  // its neighbours, and the face has both: a missing glyph is HarfBuzz's to replace).
  const size_t end = start + length;
  pieces_.clear();
  size_t pieceStart = start;
  bool previousFree = false, previousJoins = true;
  for (size_t i = start; i < end;) {
    char32_t cp = text[i];
    size_t next = i + 1;
    if (IsHighSurrogate(text[i]) && next < end && IsLowSurrogate(text[next])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t{text[next]} - 0xDC00);
      ++next;
    }
    const uint32_t glyph = face.GlyphIndex(cp);
    const bool joins = glyph == 0 || Joins(cp);
    const bool free = !joins && !hb_set_has(lookupGlyphs, glyph);
    if (i > pieceStart && !joins && !previousJoins && (free || previousFree)) {
      pieces_.push_back({pieceStart, i, {}, {}});
      pieceStart = i;
    }
    previousFree = free;
    previousJoins = joins;
    i = next;
  }
  if (end > pieceStart) pieces_.push_back({pieceStart, end, {}, {}});

  // Cached pieces are copied. The stretch from the first new piece to the last is shaped in one go,
  // alone (its units are all HarfBuzz sees, so its pieces fit any context), cut into its pieces by
  // cluster, and its new pieces cached once everything is copied (caching may start the cache over).
  size_t firstNew = pieces_.size(), lastNew = 0;
  for (size_t p = 0; p < pieces_.size(); ++p) {
    Piece& piece = pieces_[p];
    piece.cached = cache.Find(text.substr(piece.from, piece.to - piece.from));
    if (piece.cached.empty()) firstNew = std::min(firstNew, p), lastNew = p;
  }
  auto append = [&](std::span<const ShapedGlyph> glyphs, size_t at) {
    for (ShapedGlyph g : glyphs) {
      g.cluster += static_cast<uint32_t>(at);
      out.push_back(g);
    }
  };
  if (firstNew < pieces_.size()) {
    const size_t from = pieces_[firstNew].from, to = pieces_[lastNew].to;
    Run(buffer_, font, script, text.substr(from, to - from), 0, to - from);
    stretch_.clear();
    Collect(buffer_, 0, stretch_);
    size_t g = 0;
    for (size_t p = firstNew; p <= lastNew; ++p) {  // each piece's glyphs, clusters from its start
      Piece& piece = pieces_[p];
      const size_t first = g;
      while (g < stretch_.size() && stretch_[g].cluster < piece.to - from) stretch_[g++].cluster -= static_cast<uint32_t>(piece.from - from);
      piece.shaped = std::span<const ShapedGlyph>(stretch_.data() + first, g - first);
    }
  }
  for (size_t p = 0; p < pieces_.size(); ++p)
    append(p >= firstNew && p <= lastNew ? pieces_[p].shaped : pieces_[p].cached, pieces_[p].from);
  for (size_t p = firstNew; p <= lastNew && p < pieces_.size(); ++p)
    if (pieces_[p].cached.empty()) cache.Add(text.substr(pieces_[p].from, pieces_[p].to - pieces_[p].from), pieces_[p].shaped);
}

}  // namespace engine
