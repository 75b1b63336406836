// An off-screen picture that cameras and blits draw into: a size, a format and an optional depth
// buffer. The pixels live on the GPU; ReadPixels copies them into a Texture2D (bottom row first, as
// every picture in the engine). Without an installed GraphicsDevice nothing draws and reads fail.
//
// Frame loop only.
#pragma once

#include <memory>

#include "engine/Object.h"
#include "engine/Texture2D.h"

namespace engine {

enum class RenderTextureFormat { ARGB32 = 0 };

class RenderTexture : public Object {
  REDOUBT_CLASS(RenderTexture, Object)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template property<&Self::width, nullptr>("width");
    d.template property<&Self::height, nullptr>("height");
    d.template property<&Self::depth, nullptr>("depth");
    d.template function<&Self::GetTemporary>("GetTemporary");
    d.template function<&Self::ReleaseTemporary>("ReleaseTemporary");
  }

  // Sides are clamped to 1..Texture2D::kMaxSide; `depth` is the depth buffer's bits (0: none).
  RenderTexture(int width, int height, int depth = 0, RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static std::shared_ptr<RenderTexture> Create(int width, int height, int depth = 0) {
    return std::make_shared<RenderTexture>(width, height, depth);
  }

  int width() const { return width_; }
  int height() const { return height_; }
  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }

  // Copies the whole picture into `into` (resized to fit); false when no device can read it.
  bool ReadPixels(Texture2D& into) const;

  // A target of that size and depth from a pool, for work inside one frame; give it back with
  // ReleaseTemporary. Released targets are reused by later requests of the same shape.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  // Drops every pooled target that is not in use (the renderer does so when it shuts down).
  static void ClearTemporaryPool();

  // The renderer's GPU copy (framebuffer and colour texture), released with this object.
  std::shared_ptr<void>& gpuCopy() const { return gpuCopy_; }

 private:
  int width_;
  int height_;
  int depth_;
  RenderTextureFormat format_;
  mutable std::shared_ptr<void> gpuCopy_;
};

}  // namespace engine
