// A picture in memory: RGBA8 pixels, rows from the bottom up (as sprite rectangles count them).
//
// Decoded from PNG (libpng) or JPEG (libjpeg); created empty and filled; encoded back to PNG or JPEG
// for tools and tests. Pictures are decoded off the frame loop by bundle and web loads, so the
// decoding functions are safe on any thread; a texture itself belongs to whoever holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Bytes.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend constexpr bool operator==(Color32 p, Color32 q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; }
};

class Texture2D : public Object {
  REDOUBT_CLASS(Texture2D, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::width, nullptr>("width");
    d.template property<&Self::height, nullptr>("height");
    d.template method<&Self::Apply>("Apply");
    d.template constructor<int, int>();
  }

  // Pictures larger than this on either side are refused (a damaged header must not allocate gigabytes).
  static constexpr int kMaxSide = 16384;

  // A transparent black texture of the given size (sides clamped to 0..kMaxSide).
  Texture2D(int width, int height);
  ~Texture2D() override;
  // Texture2D(width, height) from scripts: shared, as every asset is.
  static std::shared_ptr<Texture2D> Create(int width, int height) { return std::make_shared<Texture2D>(width, height); }

  // A new texture from PNG or JPEG bytes (told apart by their signatures); null with `error` set when
  // the bytes are no picture or a damaged one.
  static std::shared_ptr<Texture2D> Decode(ByteView encoded, std::string* error = nullptr);
  // Replaces size and pixels from PNG or JPEG bytes; false (texture unchanged) when they do not decode.
  bool LoadImage(ByteView encoded, std::string* error = nullptr);

  // New size (clamped as in the constructor), every pixel transparent black.
  void Reinitialize(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Row-major RGBA8, bottom row first: 4 × width × height bytes.
  const Bytes& pixels() const { return pixels_; }
  Bytes& mutablePixels() { return pixels_; }

  Color32 GetPixel32(int x, int y) const;  // clamped to the edges
  void SetPixel32(int x, int y, Color32 c);  // ignored outside the picture
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  void Fill(Color32 c);
  // The GPU copy follows the pixels through these marks: Apply() after changing pixels anywhere,
  // ApplyRegion(x, y, w, h) after changing only that rectangle (bottom-up coordinates; the glyph
  // atlas). Replacing the picture (LoadImage) marks it whole.
  void Apply() { changedWhole_ = true; }
  void ApplyRegion(int x, int y, int w, int h);

  // Renderer side: the changes marked since the last call, then forgotten. One renderer consumes them.
  struct PixelRegion {
    int x = 0, y = 0, width = 0, height = 0;
  };
  struct PendingChanges {
    bool whole = false;
    std::vector<PixelRegion> regions;
  };
  PendingChanges TakeChanges();
  // The renderer's GPU copy of this picture, released with it. Frame loop only.
  std::shared_ptr<void>& gpuCopy() const { return gpuCopy_; }

  Bytes EncodeToPNG() const;
  Bytes EncodeToJPG(int quality = 75) const;

 private:
  int width_ = 0;
  int height_ = 0;
  Bytes pixels_;
  bool changedWhole_ = false;
  std::vector<PixelRegion> changedRegions_;
  mutable std::shared_ptr<void> gpuCopy_;
};

}  // namespace engine
