// A font asset: the faces of one typeface by style, a fallback chain of other fonts for characters it
// lacks (a Latin font falling back to a CJK font), and the glyph atlas its texts draw from; or a bitmap
// font, a fixed glyph table over a texture of its own.
//
// Styles: a font uses its own bold, italic and bold-italic faces where it has them, else synthesises
// them from the nearest face (a thickened outline for bold, a slanted one for italic). Glyphs of the
// fallback fonts are rasterised into this font's atlas, so a text draws with one texture.
//
// Sizes are whole pixels. Frame loop only (the faces may be opened on a loading worker).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/text/FontFace.h"
#include "engine/text/GlyphAtlas.h"

namespace engine {

enum class FontStyle : uint8_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
constexpr bool IsBold(FontStyle s) { return (static_cast<int>(s) & 1) != 0; }
constexpr bool IsItalic(FontStyle s) { return (static_cast<int>(s) & 2) != 0; }
constexpr FontStyle MakeStyle(bool bold, bool italic) { return static_cast<FontStyle>((bold ? 1 : 0) | (italic ? 2 : 0)); }

// One character as a text draws it: the quad's corners in pixels from the pen position on the baseline
// (y up), its texture rectangle, and the pen's advance.
struct CharacterInfo {
  char32_t index = 0;
  int size = 0;
  FontStyle style = FontStyle::Normal;
  float advance = 0;
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  Rect uv;
  int glyphWidth() const { return maxX - minX; }
  int glyphHeight() const { return maxY - minY; }
};

// One entry of a bitmap font's table: the texture rectangle (0..1), the quad from the pen position
// (pixels at the font's own size, y up) and the advance.
struct BitmapGlyph {
  char32_t code = 0;
  Rect uv;
  Rect vert;
  float advance = 0;
};

class Font : public Object {
  REDOUBT_CLASS(Font, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::dynamic, nullptr>("dynamic");
    d.template property<&Self::fontSize, nullptr>("fontSize");
    d.template method<&Self::HasCharacter>("HasCharacter");
  }

  // A font of one face file (the face `index` of a collection); null with `error` set when damaged.
  static std::shared_ptr<Font> FromFaceFile(std::string name, Bytes bytes, int index, std::string* error);
  // A bitmap font: a fixed table drawn from `texture`, made for `size` pixels (other sizes scale it).
  static std::shared_ptr<Font> Bitmap(std::string name, std::shared_ptr<Texture2D> texture, std::vector<BitmapGlyph> glyphs,
                                      int size, float ascender, float lineHeight);
  explicit Font(std::string name) : Object(std::move(name)) {}
  ~Font() override;

  // Another font's face serves `style` (a font built of several files).
  void SetStyleFace(FontStyle style, const Font& from);
  void AddFallback(std::shared_ptr<Font> font);
  const std::vector<std::shared_ptr<Font>>& fallbacks() const { return fallbacks_; }

  bool dynamic() const { return !bitmap_; }
  // The size a bitmap font was made for; 0 for a dynamic font.
  int fontSize() const { return bitmap_ ? bitmap_->size : 0; }
  bool HasCharacter(int code) const;
  const std::string& familyName() const;

  // Line metrics at a size (the font's own; fallback fonts do not widen them).
  FaceMetrics Metrics(int size) const;

  // Rasterises the characters (UTF-8) into the atlas, so GetCharacterInfo finds them.
  void RequestCharactersInTexture(std::string_view characters, int size, FontStyle style = FontStyle::Normal);
  // The character's drawing data at a size and style, from this font or its fallbacks; false when no
  // font of the chain has it or it was not requested since the atlas was last rebuilt.
  bool GetCharacterInfo(char32_t ch, CharacterInfo& info, int size, FontStyle style = FontStyle::Normal) const;

  // The texture texts of this font draw with: the atlas, or a bitmap font's own texture.
  std::shared_ptr<Texture2D> texture() const { return bitmap_ ? bitmap_->texture : atlas_.texture(); }
  const GlyphAtlas& atlas() const { return atlas_; }
  uint32_t atlasGeneration() const { return atlas_.generation(); }

  // Called after the atlas was rebuilt (grown or cleared): every text of this font must fill again.
  int AddRebuildListener(std::function<void(Font&)> listener);
  void RemoveRebuildListener(int token);

  // ---- for the shaper and the generator ----

  // A face as a run is drawn with: which face, and the style it still has to synthesise.
  struct FaceUse {
    FontFace* face = nullptr;
    bool syntheticBold = false, syntheticItalic = false;
    int fallbackDepth = 0;  // 0: this font's own
  };
  // A rasterised glyph: its atlas slot and placement.
  struct Glyph {
    GlyphAtlas::Slot slot;
    int left = 0, top = 0;
    float advance = 0;
  };
  // The slot (index into the face table) that draws a code point in a style; -1 when none has it.
  int FaceFor(char32_t cp, FontStyle style);
  const FaceUse& face(int slot) const { return faces_[static_cast<size_t>(slot)]; }
  // The rasterised glyph (rasterised now when new); null when the face cannot render it.
  const Glyph* GlyphOf(int faceSlot, uint32_t glyph, int size);
  const BitmapGlyph* BitmapGlyphOf(char32_t code) const;
  float BitmapScale(int size) const { return bitmap_ && bitmap_->size > 0 ? static_cast<float>(size) / static_cast<float>(bitmap_->size) : 1.0f; }

 private:
  struct BitmapTable {
    std::shared_ptr<Texture2D> texture;
    std::unordered_map<char32_t, BitmapGlyph> glyphs;
    int size = 0;
    float ascender = 0, lineHeight = 0;
  };
  // The faces of this font alone, by style (null where a style has no face of its own).
  std::array<std::shared_ptr<FontFace>, 4> styleFaces_{};
  FaceUse Resolve(FontStyle style) const;
  int SlotOf(const FaceUse& use);
  void NotifyRebuilt();

  std::unique_ptr<BitmapTable> bitmap_;
  std::vector<std::shared_ptr<Font>> fallbacks_;
  GlyphAtlas atlas_;
  std::vector<FaceUse> faces_;
  std::unordered_map<uint64_t, int> faceOfChar_;  // (code point, style) → face slot
  // The slots asked for last, in front of the map (layout asks for every character).
  struct RecentFace {
    uint64_t key = ~uint64_t{0};
    int slot = -1;
  };
  static constexpr size_t kRecentFaces = 1024;
  std::array<RecentFace, kRecentFaces> recentFaces_{};
  std::vector<const Font*> seen_;  // scratch of FindFace
  void ForgetFaces();
  static bool FindFace(const Font& font, char32_t cp, FontStyle style, int depth, std::vector<const Font*>& seen, FaceUse& found);
  std::unordered_map<uint64_t, Glyph> glyphs_;   // (face slot, glyph, size) → rasterised glyph
  std::vector<std::pair<int, std::function<void(Font&)>>> listeners_;
  int nextToken_ = 1;
};

}  // namespace engine
