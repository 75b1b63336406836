// Lays text out for a font, settings and extents: shaping (HarfBuzz), line breaking (UAX #14), wrap or
// overflow, truncation, alignment by nine anchors, line spacing and rich-text tags.
//
// The output holds one quad per UTF-16 unit of the text, so character i owns quad i (vertices 6i..6i+5
// once written into a mesh and read as a triangle list). A unit that draws nothing — a space, a line break,
// a tag, the second unit of a surrogate pair, a unit shaping merged into a ligature — still has its
// quad, degenerate at the pen position. Only truncation drops quads: the units of lines below the
// extents have none.
//
// Positions are pixels (font size × scale factor), y up, relative to the point of the extents that
// the pivot names. Frame loop only; a generator keeps its buffers, so laying out again allocates
// nothing once they have grown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/text/LineBreaks.h"
#include "engine/text/TextMarkup.h"
#include "engine/text/TextShaper.h"
#include "engine/ui/MeshBuilder.h"

namespace engine {

enum class TextAnchor : uint8_t {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
enum class HorizontalWrapMode : uint8_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : uint8_t { Truncate = 0, Overflow = 1 };

// The point of a rectangle an anchor names, as fractions of its size (x right, y up).
Vector2 AnchorPoint(TextAnchor anchor);

struct TextGenerationSettings {
  std::shared_ptr<Font> font;
  Color color = Color::white();
  int fontSize = 14;
  float lineSpacing = 1;
  bool richText = true;
  float scaleFactor = 1;  // pixels per unit of the canvas
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  Vector2 generationExtents;  // pixels
  Vector2 pivot{0.5f, 0.5f};
};

// One unit's quad in pixels (y up) and its texture rectangle; degenerate (x0 == x1) when the unit
// draws nothing.
struct GlyphQuad {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // lower-left and upper-right corners
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  Color32 color;
  bool drawn() const { return x0 != x1 && y0 != y1; }
};

struct UICharInfo {
  Vector2 cursorPos;  // pen position at the line's top
  float charWidth = 0;
};

struct UILineInfo {
  int startCharIdx = 0;
  int height = 0;
  float topY = 0;
  float leading = 0;
};

class TextGenerator {
 public:
  // Lays the UTF-8 text out; false when there is no font. Layout is skipped when text, settings and
  // the font's atlas are as for the last call.
  bool Populate(std::string_view text, const TextGenerationSettings& settings);
  // Forgets the last layout, shaping included: the next Populate lays out from scratch.
  void Invalidate() { valid_ = shapedValid_ = false; }
  // Forgets only the placed quads: the next Populate breaks and places lines again but reuses the
  // shaped text (what a change of extents costs).
  void InvalidatePlacement() { valid_ = false; }

  // One quad per unit with a quad (see characterCountVisible).
  const std::vector<GlyphQuad>& quads() const { return quads_; }
  // Appends the quads to a mesh as corners upper-left, upper-right, lower-right, lower-left (six
  // triangle-list vertices each), at offset + corner × unitsPerPixel (z 0).
  void FillMesh(MeshBuilder& mesh, Vector2 offset, float unitsPerPixel) const;
  const std::vector<UICharInfo>& characters() const { return chars_; }
  const std::vector<UILineInfo>& lines() const { return lines_; }
  int characterCount() const { return static_cast<int>(chars_.size()); }
  // Units that have quads (all but those truncated away).
  int characterCountVisible() const { return visible_; }
  // The bounds of the drawn glyphs in pixels.
  Rect rectExtents() const { return extents_; }

  // The width and height the text needs: no wrap, no truncation (the width), and wrapped at the
  // settings' width (the height); pixels.
  float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);
  // Of the last layout: the widest line and the height of its lines.
  float preferredWidth() const { return preferredWidth_; }
  float preferredHeight() const { return preferredHeight_; }

 private:
  struct Unit {
    float advance = 0;      // pen movement past this unit (a cluster's whole advance, on its first unit)
    float dx = 0, dy = 0;   // glyph origin from the pen position at this unit
    float left = 0, top = 0, width = 0, height = 0;  // the quad from the glyph origin (y up)
    GlyphAtlas::Slot slot;  // dynamic fonts: where the bitmap is
    Rect uv;                // bitmap fonts: the table's rectangle
    int size = 0;           // pixels
    uint16_t style = 0;     // index into the markup's styles, or TextMarkup::kTag
    bool draws = false;
    bool space = false;     // whitespace, control or tag: never overflows a line
  };
  struct Line {
    size_t start, end;  // units
    float width = 0, ascender = 0, height = 0;
  };

  void Shape(const TextGenerationSettings& s);
  void ShapeRun(Font& font, size_t start, size_t end, int face, int size, uint32_t script);
  void PlaceBitmapGlyphs(const Font& font);
  FaceMetrics MetricsAt(const Font& font, int size);
  void FindBreaks();
  void BreakLines(const TextGenerationSettings& s, bool wrap, float width);
  void Emit(const TextGenerationSettings& s, bool truncate);
  void Layout(std::string_view text, const TextGenerationSettings& s, bool wrap, bool truncate, bool emit);

  std::u16string units_;
  TextMarkup markup_;
  std::vector<Unit> layout_;
  std::vector<BreakAfter> breaks_;  // valid when breaksValid_
  bool breaksValid_ = false;
  std::u16string plain_;             // the units outside tags, for the line breaker
  std::vector<BreakAfter> plainBreaks_;
  std::vector<std::pair<int, FaceMetrics>> metrics_;  // by pixel size, for the current font
  std::vector<ShapedGlyph> glyphs_;
  std::vector<Line> lineSpans_;
  TextShaper shaper_;

  std::vector<GlyphQuad> quads_;
  std::vector<UICharInfo> chars_;
  std::vector<UILineInfo> lines_;
  int visible_ = 0;
  Rect extents_;
  float preferredWidth_ = 0, preferredHeight_ = 0;

  bool shapedValid_ = false;
  std::string shapedText_;
  std::shared_ptr<Font> shapedFont_;
  TextGenerationSettings shapedSettings_;
  uint32_t shapedClears_ = 0;

  bool valid_ = false;
  std::string lastText_;
  TextGenerationSettings last_;
  uint32_t lastGeneration_ = 0;
};

}  // namespace engine
