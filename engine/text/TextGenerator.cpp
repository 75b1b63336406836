/*
 * Turns text and settings into positioned glyph quads, one per UTF-16 unit, in pixels around the
 * rect's pivot. Layout converts the text to units, parses markup, has Shape fill one layout entry
 * per unit, then BreakLines cuts the units into lines and Emit places them. Units, styles, breaks
 * and layout entries share one index, so tags and undrawn characters keep their places. Shaping is
 * kept between calls and redone only when its inputs change or the atlas is cleared; the
 * preferred-size calls stop before Emit.
 */
#include "engine/text/TextGenerator.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

#include "engine/Utf.h"

namespace engine {

namespace {

// Units that count as space draw nothing, never start a wrap and do not widen a line when they
// trail it. Control characters below 0x20 are included.
bool IsSpace(char32_t cp) {
  return cp < 0x20 || cp == 0x20 || cp == 0x7F || cp == 0xA0 || cp == 0x3000 || (cp >= 0x2000 && cp <= 0x200B) ||
         cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF;
}
bool IsLineBreak(char16_t u) { return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C || u == 0x85; }

// Joins a surrogate pair when `i` is at its first half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
// 0x1F600. A lone half, or the second half read at its own index, gives the replacement character.
char32_t CodePointAt(std::u16string_view units, size_t i) {
  const char16_t u = units[i];
  if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]))
    return 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00);
  if (IsHighSurrogate(u) || IsLowSurrogate(u)) return kReplacementCharacter;
  return u;
}

// Scripts a run may hold together: common and inherited characters (spaces, digits, punctuation,
// marks) join the run they stand in.
hb_script_t ScriptOf(char32_t cp) {
  const hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), cp);
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN ? HB_SCRIPT_INVALID : s;
}

// Populate returns its old quads when this holds, so a setting that affects layout or colour has
// to be compared here, or changing it would have no visible effect.
bool SameSettings(const TextGenerationSettings& a, const TextGenerationSettings& b) {
  return a.font == b.font && a.color == b.color && a.fontSize == b.fontSize && a.lineSpacing == b.lineSpacing &&
         a.richText == b.richText && a.scaleFactor == b.scaleFactor && a.fontStyle == b.fontStyle &&
         a.textAnchor == b.textAnchor && a.horizontalOverflow == b.horizontalOverflow &&
         a.verticalOverflow == b.verticalOverflow && a.generationExtents == b.generationExtents && a.pivot == b.pivot;
}

// Rounds to whole pixels and never goes below 1: size 14 at scale 1.25 is 17.5, which becomes 18.
int PixelSize(float size, float scale) { return std::max(1, static_cast<int>(std::lround(size * scale))); }

}  // namespace

// Anchor values run row by row from the top, three to a row. Value 5 has column 2 and row 1,
// giving {1, 0.5}: the right edge at half height.
Vector2 AnchorPoint(TextAnchor anchor) {
  const int a = static_cast<int>(anchor);
  return {static_cast<float>(a % 3) * 0.5f, 1.0f - static_cast<float>(a / 3) * 0.5f};
}

// Remembers metrics by size alone; Layout empties the list first, so entries of one font never
// serve another.
FaceMetrics TextGenerator::MetricsAt(const Font& font, int size) {
  for (auto& [s, m] : metrics_)
    if (s == size) return m;
  FaceMetrics m = font.Metrics(size);
  metrics_.emplace_back(size, m);
  return m;
}

// Shapes units [start, end) as one run and spreads the resulting glyphs over their layout entries.
// Clusters are used directly as indices into `units_`, and each cluster is taken to end where the
// next one begins.
void TextGenerator::ShapeRun(Font& font, size_t start, size_t end, int face, int size, uint32_t script) {
  const Font::FaceUse& use = font.face(face);
  glyphs_.clear();
  shaper_.Shape(*use.face, size, script, units_, start, end - start, glyphs_);
  const float boldExtra = use.syntheticBold ? FontFace::SyntheticBoldAdvance(size) : 0.0f;
  for (size_t g = 0; g < glyphs_.size();) {
    const uint32_t cluster = glyphs_[g].cluster;
    size_t gEnd = g;
    float clusterAdvance = 0;
    while (gEnd < glyphs_.size() && glyphs_[gEnd].cluster == cluster) clusterAdvance += glyphs_[gEnd++].advance + boldExtra;
    const size_t uEnd = gEnd < glyphs_.size() ? glyphs_[gEnd].cluster : end;
    // The cluster's glyphs go to its units in order (second units of pairs skipped); glyphs beyond the
    // units (rare decompositions) are dropped, units beyond the glyphs draw nothing.
    float before = 0;  // advance of the cluster's glyphs so far
    size_t u = cluster;
    for (size_t k = g; k < gEnd; ++k) {
      while (u < uEnd && IsLowSurrogate(units_[u]) && u > cluster) ++u;
      const ShapedGlyph& sg = glyphs_[k];
      if (u < uEnd) {
        Unit& unit = layout_[u];
        // The cluster's first unit carries its whole advance. Later units come after the pen has
        // moved past it, so their offset steps back: with advances 10 and 4, the first unit
        // advances 14 and the second gets dx 10 - 14 = -4, landing at 10.
        unit.advance = u == cluster ? clusterAdvance : 0;
        unit.dx = before + sg.xOffset - (u == cluster ? 0 : clusterAdvance);
        unit.dy = sg.yOffset;
        unit.size = size;
        // Glyph 0 means the face has no such character; the unit keeps its advance but draws
        // nothing.
        if (sg.glyph != 0 && !unit.space) {
          if (const Font::Glyph* glyph = font.GlyphOf(face, sg.glyph, size); glyph && glyph->slot.width > 0) {
            // Slots stay in atlas pixels, which growing the atlas does not move; Emit turns them
            // into texture coordinates later.
            unit.slot = glyph->slot;
            unit.left = static_cast<float>(glyph->left);
            unit.top = static_cast<float>(glyph->top);
            unit.width = static_cast<float>(glyph->slot.width);
            unit.height = static_cast<float>(glyph->slot.height);
            unit.draws = true;
          }
        }
        ++u;
      }
      before += sg.advance + boldExtra;
    }
    g = gEnd;
  }
}

// Lays out a font that is not dynamic: each code point has a ready-made glyph, so no shaping takes
// place. A pair's second half and characters without a glyph keep a zero advance.
void TextGenerator::PlaceBitmapGlyphs(const Font& font) {
  for (size_t i = 0; i < units_.size(); ++i) {
    Unit& unit = layout_[i];
    if (unit.style == TextMarkup::kTag || IsLowSurrogate(units_[i])) continue;
    const BitmapGlyph* g = font.BitmapGlyphOf(CodePointAt(units_, i));
    if (!g) continue;
    const float scale = font.BitmapScale(unit.size);
    unit.advance = g->advance * scale;
    unit.left = g->vert.x * scale;
    // The top is the glyph's lower edge plus its height: y -2 and height 20 at scale 0.5 give 9,
    // and subtracting the scaled height 10 brings the lower edge to -1.
    unit.top = (g->vert.y + g->vert.height) * scale;
    unit.width = g->vert.width * scale;
    unit.height = g->vert.height * scale;
    unit.uv = g->uv;
    unit.draws = !unit.space && g->vert.width > 0 && g->vert.height > 0;
  }
}

// Fills `layout_` in two passes, first style, size and space per unit, then the glyphs run by run.
// Needs `units_` and the parsed markup to be current.
void TextGenerator::Shape(const TextGenerationSettings& s) {
  Font& font = *s.font;
  const size_t n = units_.size();
  const int base = PixelSize(static_cast<float>(s.fontSize), s.scaleFactor);
  // Rasterising can clear the atlas and invalidate slots already stored, so the layout is then
  // rebuilt from scratch. Two attempts are the limit, which keeps a text that overfills the atlas
  // from looping.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t clears = font.atlas().clears();
    layout_.assign(n, Unit{});
    for (size_t i = 0; i < n; ++i) {
      Unit& unit = layout_[i];
      unit.style = markup_.unitStyle[i];
      unit.size = base;
      // A tag has no advance and counts as space, so it takes no room and cannot cause a wrap.
      if (unit.style == TextMarkup::kTag) {
        unit.space = true;
        continue;
      }
      const TextSpanStyle& span = markup_.styles[unit.style];
      if (span.size > 0) unit.size = PixelSize(static_cast<float>(span.size), s.scaleFactor);
      unit.space = IsSpace(CodePointAt(units_, i));
    }
    if (!font.dynamic()) {
      PlaceBitmapGlyphs(font);
      return;
    }
    // Runs: units outside tags with one face, size, style and script, shaped together.
    size_t runStart = 0;
    int runFace = -1, runSize = 0;
    hb_script_t runScript = HB_SCRIPT_INVALID;
    // A `runFace` of -1 means no run is open. Forgetting the script as well lets the next run pick
    // its own.
    auto flush = [&](size_t end) {
      if (runFace >= 0 && end > runStart)
        ShapeRun(font, runStart, end, runFace, runSize, runScript == HB_SCRIPT_INVALID ? 0 : static_cast<uint32_t>(runScript));
      runFace = -1;
      runScript = HB_SCRIPT_INVALID;
    };
    for (size_t i = 0; i < n; ++i) {
      const Unit& unit = layout_[i];
      if (unit.style == TextMarkup::kTag || IsLineBreak(units_[i])) {
        flush(i);
        continue;
      }
      // The second half of a pair stays in the run its first half joined.
      if (IsLowSurrogate(units_[i]) && i > 0 && IsHighSurrogate(units_[i - 1])) continue;
      const TextSpanStyle& span = markup_.styles[unit.style];
      // Span styles add to the text's own style; a span cannot take bold or italic away.
      const FontStyle style = MakeStyle(IsBold(s.fontStyle) || span.bold, IsItalic(s.fontStyle) || span.italic);
      const char32_t cp = CodePointAt(units_, i);
      int face = font.FaceFor(cp, style);
      const hb_script_t script = ScriptOf(cp);
      // A space or mark keeps the face of the run it stands in, so one space does not split a run.
      if (runFace >= 0 && unit.space && unit.size == runSize && font.face(runFace).face->GlyphIndex(cp) != 0) face = runFace;
      // Scripts split a run only when both are known. In "12 ab" the digits and the space set
      // none, so with one face and size the letters join them and the whole run is shaped as
      // Latin.
      if (face != runFace || unit.size != runSize || (script != HB_SCRIPT_INVALID && runScript != HB_SCRIPT_INVALID && script != runScript)) {
        flush(i);
        runStart = i;
        runFace = face;
        runSize = unit.size;
      }
      if (script != HB_SCRIPT_INVALID) runScript = script;
    }
    flush(n);
    if (font.atlas().clears() == clears) return;
    // The atlas was cleared while this text was rasterised: its earlier glyphs are gone; once more.
  }
}

// Fills `breaks_` with one entry per unit, tags included, so BreakLines can index it like
// `layout_`.
void TextGenerator::FindBreaks() {
  breaksValid_ = true;
  const size_t n = units_.size();
  if (std::find(markup_.unitStyle.begin(), markup_.unitStyle.end(), TextMarkup::kTag) == markup_.unitStyle.end()) {
    FindLineBreaks(units_, breaks_);
    return;
  }
  // The breaker sees the text without its tags, so a tag never makes or hides a break.
  plain_.clear();
  for (size_t i = 0; i < n; ++i)
    if (!markup_.IsTag(i)) plain_.push_back(units_[i]);
  FindLineBreaks(plain_, plainBreaks_);
  // Tag units keep No, and `k` advances only on the others. For "a <b>c" the breaker sees "a c";
  // its break after the space lands on unit 1, so a wrapped line starts with the tag.
  breaks_.assign(n, BreakAfter::No);
  for (size_t i = 0, k = 0; i < n; ++i)
    if (!markup_.IsTag(i)) breaks_[i] = plainBreaks_[k++];
}

// Cuts the units into consecutive lines, filling each as far as `width` allows. Hard breaks end a
// line even when wrapping is off.
void TextGenerator::BreakLines(const TextGenerationSettings& s, bool wrap, float width) {
  const size_t n = units_.size();
  lineSpans_.clear();
  const int base = PixelSize(static_cast<float>(s.fontSize), s.scaleFactor);
  auto push = [&](size_t start, size_t end) {
    Line line{start, end};
    float x = 0;
    int size = 0;
    for (size_t i = start; i < end; ++i) {
      const Unit& u = layout_[i];
      x += u.advance;
      // Width stops at the last unit that is not space, so trailing spaces do not shift centred or
      // right-aligned lines.
      if (!u.space) line.width = x;
      if (u.style != TextMarkup::kTag && !IsLineBreak(units_[i])) size = std::max(size, u.size);
    }
    // The largest size on the line sets its height and ascender; a line holding only tags or a
    // break uses the base size.
    const FaceMetrics m = MetricsAt(*s.font, size ? size : base);
    line.ascender = m.ascender;
    line.height = m.lineHeight();
    lineSpans_.push_back(line);
  };
  // Break opportunities matter only where a line overflows: a text whose lines all fit (most labels)
  // never runs the line breaker.
  if (wrap && !breaksValid_) {
    float run = 0;
    for (size_t i = 0; i < n && !breaksValid_; ++i) {
      const bool hardBreak = layout_[i].style != TextMarkup::kTag && IsLineBreak(units_[i]);
      run = hardBreak ? 0 : run + layout_[i].advance;
      // This sum follows the wrapping loop's own up to the first overflow, so the breaks are ready
      // before any line wraps.
      if (run > width + 0.01f) FindBreaks();
    }
  }
  size_t lineStart = 0;
  std::ptrdiff_t lastBreak = -1;
  float x = 0;
  bool endsWithBreak = false;
  for (size_t i = 0; i < n; ++i) {
    const Unit& u = layout_[i];
    // Spaces may hang past the edge. Requiring a unit already on the line guarantees progress when
    // the width is smaller than one glyph, and the 0.01 absorbs rounding in the sum.
    if (wrap && !u.space && u.advance > 0 && i > lineStart && x + u.advance > width + 0.01f) {
      // Wraps after the last opportunity, or right before this unit if the line has none. With
      // advances of 10 and width 50, "aaa bbb" overflows at unit 5; the last break is 3, so the
      // line is [0, 4) and measuring resumes at unit 4.
      const size_t next = lastBreak >= static_cast<std::ptrdiff_t>(lineStart) ? static_cast<size_t>(lastBreak) + 1 : i;
      push(lineStart, next);
      lineStart = next;
      x = 0;
      lastBreak = -1;
      i = next - 1;
      continue;
    }
    x += u.advance;
    endsWithBreak = false;
    if (u.style != TextMarkup::kTag && IsLineBreak(units_[i])) {
      if (units_[i] == u'\r' && i + 1 < n && units_[i + 1] == u'\n') continue;  // the pair breaks once, after \n
      push(lineStart, i + 1);
      lineStart = i + 1;
      x = 0;
      lastBreak = -1;
      endsWithBreak = true;
    } else if (breaksValid_ && breaks_[i] == BreakAfter::Allow) {
      lastBreak = static_cast<std::ptrdiff_t>(i);
    }
  }
  // Text ending in a break gets an empty last line ("a\n" gives [0, 2) and [2, 2)), and empty text
  // still gets one line.
  if (lineStart < n || endsWithBreak || lineSpans_.empty()) push(lineStart, n);
}

// Positions the lines that fit and writes their quads, character and line records. Relies on the
// spans BreakLines has just made.
void TextGenerator::Emit(const TextGenerationSettings& s, bool truncate) {
  const float W = s.generationExtents.x, H = s.generationExtents.y;
  const size_t n = units_.size();
  // Lines that fit (all of them without truncation).
  size_t shown = 0;
  float blockHeight = 0, top = 0;
  for (const Line& line : lineSpans_) {
    if (truncate && top + line.height > H + 0.5f) break;
    // The last shown line counts without spacing: two lines of 20 at spacing 1.5 make 30 + 20 =
    // 50.
    blockHeight = top + line.height;
    top += line.height * s.lineSpacing;
    ++shown;
  }
  preferredWidth_ = 0;
  preferredHeight_ = 0;
  // Preferred sizes cover all lines, including those truncation hides.
  for (size_t i = 0; i < lineSpans_.size(); ++i) {
    preferredWidth_ = std::max(preferredWidth_, lineSpans_[i].width);
    preferredHeight_ += i + 1 < lineSpans_.size() ? lineSpans_[i].height * s.lineSpacing : lineSpans_[i].height;
  }
  // Lines are contiguous, so the start of the first hidden line equals the number of units shown.
  visible_ = shown == lineSpans_.size() ? static_cast<int>(n) : (shown ? static_cast<int>(lineSpans_[shown].start) : 0);

  const Vector2 anchor = AnchorPoint(s.textAnchor);
  const float rectLeft = -s.pivot.x * W, rectTop = (1 - s.pivot.y) * H;
  // The anchor divides the free height. With H 100, pivot 0.5 and a block of 40 anchored at the
  // middle, the top is 50 - 0.5 * 60 = 20.
  const float blockTop = rectTop - (1 - anchor.y) * (H - blockHeight);
  const GlyphAtlas& atlas = s.font->atlas();
  const bool fromAtlas = s.font->dynamic();

  quads_.resize(static_cast<size_t>(visible_));
  // Read after shaping, which may have enlarged the texture and so changed every coordinate.
  const float uScale = 1.0f / static_cast<float>(atlas.texture()->width()), vScale = 1.0f / static_cast<float>(atlas.texture()->height());
  chars_.assign(n, UICharInfo{});
  lines_.clear();
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  float lineTop = blockTop;
  uint16_t colorStyle = 0;
  Color32 color = ToColor32(markup_.styles[0].hasColor ? markup_.styles[0].color : s.color);
  for (size_t l = 0; l < shown; ++l) {
    const Line& line = lineSpans_[l];
    lines_.push_back({static_cast<int>(line.start), static_cast<int>(std::lround(line.height)), lineTop, 0});
    const float baseline = std::round(lineTop - line.ascender);
    float pen = std::round(rectLeft + anchor.x * (W - line.width));
    for (size_t i = line.start; i < line.end; ++i) {
      const Unit& u = layout_[i];
      chars_[i] = {{pen, lineTop}, u.advance};
      const uint16_t style = u.style == TextMarkup::kTag ? 0 : u.style;
      if (style != colorStyle) {
        const TextSpanStyle& span = markup_.styles[style];
        color = ToColor32(span.hasColor ? span.color : s.color);
        colorStyle = style;
      }
      GlyphQuad& q = quads_[i];
      q.color = color;
      if (u.draws) {
        // Only the drawn position is rounded; the pen keeps its fraction, so errors do not add up.
        // Advances of 10.4 draw at 0, 10, 21 and 31.
        q.x0 = std::round(pen + u.dx) + u.left;
        q.y1 = baseline + u.dy + u.top;
        q.x1 = q.x0 + u.width;
        q.y0 = q.y1 - u.height;
        if (fromAtlas) {
          q.u0 = static_cast<float>(u.slot.x) * uScale, q.v0 = static_cast<float>(u.slot.y) * vScale;
          q.u1 = static_cast<float>(u.slot.x + u.slot.width) * uScale, q.v1 = static_cast<float>(u.slot.y + u.slot.height) * vScale;
        } else {
          q.u0 = u.uv.x, q.v0 = u.uv.y, q.u1 = u.uv.x + u.uv.width, q.v1 = u.uv.y + u.uv.height;
        }
        if (!any) minX = q.x0, maxX = q.x1, minY = q.y0, maxY = q.y1, any = true;
        minX = std::min(minX, q.x0), maxX = std::max(maxX, q.x1), minY = std::min(minY, q.y0), maxY = std::max(maxY, q.y1);
      } else {
        // Undrawn units get a quad without area. `quads_` keeps old values when resized, so every
        // field has to be written.
        q.x0 = q.x1 = pen;
        q.y0 = q.y1 = baseline;
        q.u0 = q.v0 = q.u1 = q.v1 = 0;
      }
      pen += u.advance;
    }
    lineTop -= line.height * s.lineSpacing;
  }
  extents_ = {minX, minY, maxX - minX, maxY - minY};
}

// Common path of filling and measuring. Lines are broken anew on each call, since width and
// wrapping may differ; without `emit`, the quads of the last fill stay as they are.
void TextGenerator::Layout(std::string_view text, const TextGenerationSettings& s, bool wrap, bool truncate, bool emit) {
  metrics_.clear();
  // Shaping and break opportunities depend on the text and its font, size and style only: a text laid
  // out again at other extents, alignment or colour reuses them.
  const bool sameShaping = shapedValid_ && text == shapedText_ && s.font == shapedFont_ && s.fontSize == shapedSettings_.fontSize &&
                           s.fontStyle == shapedSettings_.fontStyle && s.richText == shapedSettings_.richText &&
                           s.scaleFactor == shapedSettings_.scaleFactor && s.font->atlas().clears() == shapedClears_;
  if (!sameShaping) {
    units_.clear();
    ForEachUtf16Unit(text, [&](char16_t u) { units_.push_back(u); });
    markup_.Parse(units_, s.richText);
    Shape(s);
    breaksValid_ = false;  // found when a line first needs them
    shapedText_.assign(text);
    shapedFont_ = s.font;
    shapedSettings_ = s;
    // Read after Shape, which may itself have cleared the atlas.
    shapedClears_ = s.font->atlas().clears();
    shapedValid_ = true;
  }
  BreakLines(s, wrap, s.generationExtents.x);
  if (emit) Emit(s, truncate);
}

// Without a font, empties the results and returns false. Otherwise returns true, reusing the quads
// if text, settings and atlas generation are unchanged. Growth alone makes the quads stale, though
// the shaping behind them still holds.
bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& s) {
  if (!s.font) {
    quads_.clear();
    chars_.clear();
    lines_.clear();
    visible_ = 0;
    valid_ = false;
    return false;
  }
  if (valid_ && text == lastText_ && SameSettings(s, last_) && s.font->atlasGeneration() == lastGeneration_) return true;
  Layout(text, s, s.horizontalOverflow == HorizontalWrapMode::Wrap, s.verticalOverflow == VerticalWrapMode::Truncate, true);
  lastText_.assign(text);
  last_ = s;
  // Taken after Layout, whose rasterising can raise the generation; an earlier value would force
  // another layout next time.
  lastGeneration_ = s.font->atlasGeneration();
  valid_ = true;
  return true;
}

// Scales pixel quads to the caller's units, then adds `offset`, which is already in those units: x
// 20 at 0.5 units per pixel with offset 1 gives 11. Corners run from the top left through top
// right and bottom right to bottom left, with v1 at the top.
void TextGenerator::FillMesh(MeshBuilder& mesh, Vector2 offset, float unitsPerPixel) const {
  UIVertex corners[4];
  for (const GlyphQuad& q : quads_) {
    const float x0 = offset.x + q.x0 * unitsPerPixel, x1 = offset.x + q.x1 * unitsPerPixel;
    const float y0 = offset.y + q.y0 * unitsPerPixel, y1 = offset.y + q.y1 * unitsPerPixel;
    corners[0].position = {x0, y1, 0}, corners[0].uv0 = {q.u0, q.v1, 0, 0};
    corners[1].position = {x1, y1, 0}, corners[1].uv0 = {q.u1, q.v1, 0, 0};
    corners[2].position = {x1, y0, 0}, corners[2].uv0 = {q.u1, q.v0, 0, 0};
    corners[3].position = {x0, y0, 0}, corners[3].uv0 = {q.u0, q.v0, 0, 0};
    for (UIVertex& v : corners) v.color = q.color;
    mesh.AddUIVertexQuad(corners);
  }
}

// Measures in pixels without wrapping, so only hard breaks divide the text and the widest line
// wins.
float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& s) {
  if (!s.font) return 0;
  Layout(text, s, false, false, false);
  float width = 0;
  for (const Line& line : lineSpans_) width = std::max(width, line.width);
  return width;
}

// Wraps at the width in the settings and ignores their height. Spacing applies to every line but
// the last, matching Emit's sum.
float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& s) {
  if (!s.font) return 0;
  Layout(text, s, s.horizontalOverflow == HorizontalWrapMode::Wrap, false, false);
  float height = 0;
  for (size_t i = 0; i < lineSpans_.size(); ++i)
    height += i + 1 < lineSpans_.size() ? lineSpans_[i].height * s.lineSpacing : lineSpans_[i].height;
  return height;
}

}  // namespace engine
