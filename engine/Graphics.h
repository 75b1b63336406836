// The engine's door to the GPU. The renderer library installs a GraphicsDevice; host code draws and
// reads through these calls and never sees the graphics API. With no device installed (tests of
// host code that draws nothing) blits do nothing and reads report failure.
//
// Frame loop only.
#pragma once

namespace engine {

class Material;
class RenderTexture;
class Texture2D;

class GraphicsDevice {
 public:
  virtual ~GraphicsDevice() = default;
  // Copies a target's pixels into `into` (resized), bottom row first.
  virtual bool ReadPixels(const RenderTexture& source, Texture2D& into) = 0;
  // Draws `source` over the whole of `destination` (null: the screen) with the material's pass
  // (null material: a plain copy). The source is bound as the material's "_MainTex".
  virtual void Blit(const RenderTexture* source, RenderTexture* destination, const Material* material, int pass) = 0;

  static GraphicsDevice* Current();
  // Installs (or, with null, removes) the device. The caller keeps ownership.
  static void Install(GraphicsDevice* device);
};

struct Graphics {
  static void Blit(const RenderTexture* source, RenderTexture* destination, const Material* material = nullptr,
                   int pass = 0);
};

}  // namespace engine
