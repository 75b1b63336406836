#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine {

namespace {
// Transparent black; Add whitens each slot and its padding, so filtering at a glyph's edge never
// blends in black.
std::shared_ptr<Texture2D> BlankTexture(int width, int height) {
  auto t = Texture2D::Create(width, height);
  t->SetName("Font Texture");
  return t;
}
}  // namespace

GlyphAtlas::GlyphAtlas(int initialSide, int maxSide)
    : maxSide_(maxSide), initialSide_(initialSide), texture_(BlankTexture(initialSide, initialSide)) {}

void GlyphAtlas::Clear() {
  texture_ = BlankTexture(initialSide_, initialSide_);
  shelves_.clear();
  used_ = 0;
  glyphs_ = 0;
  ++generation_;
  ++clears_;
}

std::optional<GlyphAtlas::Slot> GlyphAtlas::Place(int width, int height) {
  const int w = width + kPadding, h = height + kPadding;
  const int side = texture_->width();
  Shelf* best = nullptr;
  for (Shelf& s : shelves_)  // the lowest shelf that fits without wasting more than a third of its height
    if (s.height >= h && s.height * 2 <= h * 3 + 2 && s.x + w <= side && (!best || s.height < best->height)) best = &s;
  if (!best) {
    if (used_ + h > texture_->height() || w > side) return std::nullopt;
    shelves_.push_back({used_, h, 0});
    used_ += h;
    best = &shelves_.back();
  }
  Slot slot{best->x, best->y, width, height};
  best->x += w;
  return slot;
}

bool GlyphAtlas::Grow() {
  const int side = texture_->width();
  if (side >= maxSide_) return false;
  // Doubling both sides keeps every slot where it was; the wider texture gives old shelves more room.
  auto bigger = BlankTexture(side * 2, side * 2);
  const Bytes& from = texture_->pixels();
  Bytes& to = bigger->mutablePixels();
  const size_t rowBytes = static_cast<size_t>(side) * 4;
  for (int row = 0; row < texture_->height(); ++row)
    std::memcpy(to.data() + static_cast<size_t>(row) * rowBytes * 2, from.data() + static_cast<size_t>(row) * rowBytes, rowBytes);
  texture_ = std::move(bigger);
  ++generation_;
  return true;
}

std::optional<GlyphAtlas::Slot> GlyphAtlas::Add(int width, int height, const uint8_t* coverage, int pitch) {
  if (pitch <= 0) pitch = width;
  if (width < 0 || height < 0 || width + kPadding > maxSide_ || height + kPadding > maxSide_) return std::nullopt;
  std::optional<Slot> slot = Place(width, height);
  while (!slot && Grow()) slot = Place(width, height);
  if (!slot) return std::nullopt;
  // Texture rows run bottom up, bitmap rows top down. Each texel is white with the coverage as alpha,
  // stored as one 32-bit word (bytes r, g, b, a in memory), so a row is a straight run of stores.
  constexpr int kAlphaShift = std::endian::native == std::endian::little ? 24 : 0;
  constexpr uint32_t kWhite = std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u;
  uint8_t* pixels = texture_->mutablePixels().data();
  const size_t side = static_cast<size_t>(texture_->width());
  const int padW = std::min(width + kPadding, texture_->width() - slot->x), padH = std::min(height + kPadding, texture_->height() - slot->y);
  const int drawW = std::min(width, padW);
  for (int row = 0; row < padH; ++row) {
    uint8_t* dst = pixels + ((static_cast<size_t>(slot->y + row)) * side + static_cast<size_t>(slot->x)) * 4;
    const int srcRow = height - 1 - row;
    int col = 0;
    if (srcRow >= 0) {
      const uint8_t* src = coverage + static_cast<size_t>(srcRow) * static_cast<size_t>(pitch);
      for (; col < drawW; ++col) {
        const uint32_t word = kWhite | (uint32_t{src[col]} << kAlphaShift);
        std::memcpy(dst + col * 4, &word, 4);
      }
    }
    for (; col < padW; ++col) std::memcpy(dst + col * 4, &kWhite, 4);
  }
  texture_->ApplyRegion(slot->x, slot->y, width, height);  // the renderer uploads only the new glyph
  ++glyphs_;
  return slot;
}

Rect GlyphAtlas::UV(const Slot& slot) const {
  const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  return {static_cast<float>(slot.x) / w, static_cast<float>(slot.y) / h, static_cast<float>(slot.width) / w,
          static_cast<float>(slot.height) / h};
}

}  // namespace engine
