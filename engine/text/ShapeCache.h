// Shaped pieces of text at one face and size, by their units: a word or a character is shaped by
// HarfBuzz once and copied from here after that. The pieces' glyphs and units live in two pools,
// so a lookup allocates nothing; past a bound the cache starts over (a chat can run for hours).
// Frame loop only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/text/TextShaper.h"

namespace engine {

class ShapeCache {
 public:
  static constexpr size_t kMaxPieces = 8192;

  // The glyphs of a piece shaped alone (clusters from the piece's start); empty when not cached.
  std::span<const ShapedGlyph> Find(std::u16string_view units) const;
  void Add(std::u16string_view units, std::span<const ShapedGlyph> glyphs);
  size_t size() const { return pieces_.size(); }
  void Clear();

 private:
  struct Piece {
    uint32_t unitsAt, unitCount, glyphsAt, glyphCount;
  };
  static uint64_t Hash(std::u16string_view units);
  std::unordered_map<uint64_t, Piece> pieces_;  // a hash collision keeps the older piece
  std::u16string units_;
  std::vector<ShapedGlyph> glyphs_;
};

}  // namespace engine
