// The texture a font's glyphs are rasterised into: glyph bitmaps packed on shelves (rows of similar
// height), the texture doubled when a glyph no longer fits, up to a largest side; past that the caller
// clears it and starts over. Every change of size or clearing bumps `generation`: coordinates taken
// before it are stale, and texts must fill their meshes again.
//
// The texture is RGBA8 with the coverage in alpha (white where glyphs are), rows from the bottom up as every
// texture of the engine; a slot's y counts from the bottom too. Frame loop only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Math.h"
#include "engine/Texture2D.h"

namespace engine {

class GlyphAtlas {
 public:
  struct Slot {
    int x = 0, y = 0, width = 0, height = 0;  // pixels; y of the bottom row
  };

  explicit GlyphAtlas(int initialSide = 256, int maxSide = 4096);

  // Places a coverage bitmap (rows top first, `pitch` bytes apart; 0: `width`); none when it does not
  // fit even at the largest size.
  std::optional<Slot> Add(int width, int height, const uint8_t* coverage, int pitch = 0);
  // The slot in texture coordinates (0..1) of the current size.
  Rect UV(const Slot& slot) const;
  void Clear();

  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  uint32_t generation() const { return generation_; }
  // How often the atlas was cleared: slots taken before a clear are gone.
  uint32_t clears() const { return clears_; }
  int glyphCount() const { return glyphs_; }

 private:
  struct Shelf {
    int y, height, x;
  };
  bool Grow();
  std::optional<Slot> Place(int width, int height);

  static constexpr int kPadding = 1;  // transparent border, so sampling never bleeds between glyphs
  int maxSide_;
  int initialSide_;
  std::shared_ptr<Texture2D> texture_;
  std::vector<Shelf> shelves_;
  int used_ = 0;  // height taken by shelves
  int glyphs_ = 0;
  uint32_t generation_ = 0;
  uint32_t clears_ = 0;
};

}  // namespace engine
