/*
 * Opens one face in FreeType and HarfBuzz over the same bytes, rasterises through the first and
 * shapes through the second. Open returns a face only when both libraries could read the file.
 * Shaping fonts and lookup glyph sets are made on first request, kept by size or script, and freed
 * with the face. Render works in FreeType's single glyph slot, so a new rendering overwrites the
 * bitmap of the one before.
 */
#include "engine/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <hb-ot.h>
#include <hb.h>

#include <cmath>

namespace engine {

struct FontFace::Ft {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes first, because closing the library also frees the faces it still holds. Either
  // may be null when Open gave up midway.
  ~Ft() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::shared_ptr<FontFace> FontFace::Open(std::shared_ptr<const Bytes> bytes, int index, std::string* error) {
  auto fail = [&](const char* why) -> std::shared_ptr<FontFace> {
    if (error) *error = why;
    return nullptr;
  };
  if (!bytes || bytes->empty()) return fail("empty font file");
  std::shared_ptr<FontFace> face(new FontFace());
  // FreeType reads the buffer without copying it. bytes_ is declared before ft_, so it is
  // destroyed after it.
  face->bytes_ = std::move(bytes);
  face->ft_ = std::make_unique<Ft>();
  if (FT_Init_FreeType(&face->ft_->library) != 0) return fail("FreeType could not start");
  const auto* data = reinterpret_cast<const FT_Byte*>(face->bytes_->data());
  if (FT_New_Memory_Face(face->ft_->library, data, static_cast<FT_Long>(face->bytes_->size()), index, &face->ft_->face) != 0)
    return fail("not a font file FreeType can read");
  FT_Face f = face->ft_->face;
  if (!FT_IS_SCALABLE(f)) return fail("not a scalable font");
  face->family_ = f->family_name ? f->family_name : "";
  face->bold_ = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  face->italic_ = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // Metrics divides by this, so zero must not get through.
  face->upem_ = f->units_per_EM ? f->units_per_EM : 1000;

  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(face->bytes_->data()),
                                   static_cast<unsigned>(face->bytes_->size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  face->hbFace_ = hb_face_create(blob, static_cast<unsigned>(index));
  hb_blob_destroy(blob);
  face->hbFont_ = hb_font_create(face->hbFace_);
  // HarfBuzz answers unusable data with an empty face, not with null, so the glyph count is the
  // test.
  if (hb_face_get_glyph_count(face->hbFace_) == 0) return fail("the font has no glyphs");
  return face;
}

FontFace::~FontFace() {
  for (auto& [size, sized] : sized_) hb_font_destroy(sized.font);
  for (auto& [script, set] : lookupGlyphs_) hb_set_destroy(set);
  if (hbFont_) hb_font_destroy(hbFont_);
  if (hbFace_) hb_face_destroy(hbFace_);
}

// Slow path of GlyphIndex. Misses are stored as 0 as well, and code points 2048 apart, such as
// 0x41 and 0x841, replace each other.
uint32_t FontFace::MapGlyph(char32_t cp) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(hbFont_, cp, &glyph)) glyph = 0;
  mapped_[cp & (kMapped - 1)] = {cp, glyph};
  return glyph;
}

FaceMetrics FontFace::Metrics(int pixelSize) const {
  hb_font_extents_t e{};
  hb_font_get_h_extents(hbFont_, &e);  // font units: the unscaled font's scale is units per em
  // With 1000 units per em and size 20 the scale is 0.02, so an ascender of 800 becomes 16 pixels.
  const float scale = static_cast<float>(pixelSize) / static_cast<float>(upem_);
  return {static_cast<float>(e.ascender) * scale, static_cast<float>(e.descender) * scale,
          static_cast<float>(e.line_gap) * scale};
}

// Returned references survive later sizes being added, since map nodes do not move.
FontFace::Sized& FontFace::SizedAt(int pixelSize) {
  auto it = sized_.find(pixelSize);
  if (it != sized_.end()) return it->second;
  Sized& sized = sized_[pixelSize];
  sized.font = hb_font_create(hbFace_);
  // Size 20 gives 1280 units per em, 64 to a pixel.
  hb_font_set_scale(sized.font, pixelSize * 64, pixelSize * 64);
  sized.pieces = std::make_unique<ShapeCache>();
  return sized;
}

hb_font_t* FontFace::ShapingFont(int pixelSize) { return SizedAt(pixelSize).font; }
ShapeCache& FontFace::ShapedPieces(int pixelSize) { return *SizedAt(pixelSize).pieces; }

const hb_set_t* FontFace::LookupGlyphs(uint32_t script) {
  for (auto& [s, set] : lookupGlyphs_)
    if (s == script) return set;
  auto hasTable = [&](const char* tag) {
    hb_blob_t* blob = hb_face_reference_table(hbFace_, hb_tag_from_string(tag, 4));
    const bool has = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return has;
  };
  hb_set_t* glyphs = nullptr;
  // AAT tables shape instead of the OpenType ones; a legacy kerning table applies where OpenType
  // kerning is missing (taken here as: where the face's positioning has no kerning at all).
  const hb_tag_t kern[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG_NONE};
  hb_set_t* kernFeatures = hb_set_create();
  hb_ot_layout_collect_features(hbFace_, HB_OT_TAG_GPOS, nullptr, nullptr, kern, kernFeatures);
  const bool legacyKerning = hasTable("kern") && hb_set_is_empty(kernFeatures);
  hb_set_destroy(kernFeatures);
  if (!legacyKerning && !hasTable("morx") && !hasTable("mort") && !hasTable("kerx") && !hasTable("trak")) {
    hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
    props.direction = HB_DIRECTION_LTR;
    props.script = script ? static_cast<hb_script_t>(script) : HB_SCRIPT_INVALID;
    props.language = hb_language_get_default();
    hb_shape_plan_t* plan = hb_shape_plan_create_cached(hbFace_, &props, nullptr, 0, nullptr);
    glyphs = hb_set_create();
    hb_set_t* lookups = hb_set_create();
    for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
      hb_set_clear(lookups);
      hb_ot_shape_plan_collect_lookups(plan, table, lookups);
      // The same set is passed for the glyphs before, in and after a match and for the output, so
      // context glyphs are gathered too.
      for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);)
        hb_ot_layout_lookup_collect_glyphs(hbFace_, table, lookup, glyphs, glyphs, glyphs, glyphs);
    }
    hb_set_destroy(lookups);
    hb_shape_plan_destroy(plan);
  }
  // Null is stored too, so a face that has no such set is examined once per script.
  lookupGlyphs_.emplace_back(script, glyphs);
  return glyphs;
}

bool FontFace::Render(uint32_t glyph, int pixelSize, bool syntheticBold, bool syntheticItalic, GlyphBitmap& out) {
  FT_Face f = ft_->face;
  if (ftSize_ != pixelSize) {
    if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    ftSize_ = pixelSize;
  }
  if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
  FT_GlyphSlot slot = f->glyph;
  // The outline must be changed before FT_Render_Glyph turns it into pixels. At size 24 the bold
  // strength is 1 pixel, 64 in FreeType's units.
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (syntheticBold) FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(SyntheticBoldAdvance(pixelSize) * 64));
    if (syntheticItalic) {
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // x += 0.2126 y, about 12 degrees
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  // Emboldening the outline leaves the advance alone, so the extra is added here: at size 24 an
  // advance of 640 gives 640 / 64 + 1 = 11 pixels.
  out.advance = static_cast<float>(slot->advance.x) / 64.0f + (syntheticBold ? SyntheticBoldAdvance(pixelSize) : 0.0f);
  out.pitch = bm.pitch;
  out.coverage = bm.buffer;
  // A negative pitch would mean rows stored bottom up, against what GlyphBitmap promises, so it
  // counts as a failure.
  return bm.pitch >= 0 || out.height == 0;  // FreeType renders top row first into a fresh bitmap
}

}  // namespace engine
