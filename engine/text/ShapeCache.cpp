/*
 * Maps a piece's hash to its ranges in the two pools. Find compares the stored units, so a hash
 * collision reads as a miss, and Clear drops map and pools together because the offsets depend on
 * both.
 */
#include "engine/text/ShapeCache.h"

namespace engine {

uint64_t ShapeCache::Hash(std::u16string_view units) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the units
  for (char16_t u : units) {
    h ^= u;
    h *= 1099511628211ull;
  }
  return h;
}

std::span<const ShapedGlyph> ShapeCache::Find(std::u16string_view units) const {
  auto it = pieces_.find(Hash(units));
  if (it == pieces_.end()) return {};
  const Piece& p = it->second;
  if (std::u16string_view(units_).substr(p.unitsAt, p.unitCount) != units) return {};
  // The span points into the pool; a later Add or Clear can invalidate it.
  return {glyphs_.data() + p.glyphsAt, p.glyphCount};
}

void ShapeCache::Add(std::u16string_view units, std::span<const ShapedGlyph> glyphs) {
  if (glyphs.empty()) return;
  if (pieces_.size() >= kMaxPieces) Clear();
  const Piece piece{static_cast<uint32_t>(units_.size()), static_cast<uint32_t>(units.size()),
                    static_cast<uint32_t>(glyphs_.size()), static_cast<uint32_t>(glyphs.size())};
  // Emplacing before appending leaves the pools untouched when the hash is taken.
  if (!pieces_.emplace(Hash(units), piece).second) return;
  units_.append(units);
  glyphs_.insert(glyphs_.end(), glyphs.begin(), glyphs.end());
}

void ShapeCache::Clear() {
  pieces_.clear();
  units_.clear();
  glyphs_.clear();
}

}  // namespace engine
