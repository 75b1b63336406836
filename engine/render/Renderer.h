// The GLES 3.0 renderer: draws the cameras' pictures, in depth order, each into its target or the
// screen within its viewport (`Camera.rect`); then the overlay canvases over the whole screen.
//
// A camera's picture: clear (the viewport only), what the scene drawers submit, then the scene's
// graphics through the camera's view and projection, in drawing order (sorting layer, sorting order,
// then from far to near): scene renderers (sprites, skeletons: their world meshes), world-space
// canvases and the camera canvases laid before this camera; then post-process steps and after-render hooks. So a capture of a camera (its target)
// carries its canvases, and overlays are on top of everything on the screen; the immediate-mode GUI
// (engine/gui) is drawn over the overlays.
//
// Views: vertex positions are either pixels of the current viewport (origin its lower-left corner,
// y up: the default, what scene drawers and overlays use) or a camera's world (SetCameraView). Clip
// rectangles are always viewport pixels; a camera canvas's clip rectangles are projected there.
//
// Drawing: Draw(item) appends a triangle list to the current batch; consecutive items with the same
// program variant, material, main texture and clip rectangle are one draw call, so draw order is kept
// and only a change of (material, texture, clip) splits. Blending is straight alpha (source alpha,
// one minus source alpha for colour; one, one minus source alpha for alpha), as the UI expects. A
// batch that can only draw opaque pixels (an opaque picture, opaque vertex colours, a shader whose
// alpha is theirs) is drawn without blending, which gives the same pixels for less work. Clip
// rectangles are scissor rectangles in target pixels.
//
// Orientation: every picture in the engine is stored bottom row first, and so is GL's: uploads,
// read-back and target pixel coordinates (origin bottom left, y up) need no flip anywhere.
//
// Textures are uploaded the first time they are drawn, and afterwards only what Texture2D::Apply /
// ApplyRegion marked (a region upload for each marked rectangle).
//
// The screen: a window's drawable, or, headless, a target of the renderer's own (screenTarget()),
// sized after Screen at every frame. Frame loop only, with the context current.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Material.h"
#include "engine/RenderTexture.h"
#include "engine/Texture2D.h"
#include "engine/render/GlContext.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/ui/DrawList.h"

namespace engine {
class Engine;
class Renderer;
}

namespace engine::render {

// One vertex as the UI shaders take it: position in the current view (viewport pixels, y up, z 0; or
// a camera's world), colour, two uv sets.
struct Vertex {
  float x = 0, y = 0, z = 0;
  Color32 color{255, 255, 255, 255};
  float u0 = 0, v0 = 0;
  float u1 = 0, v1 = 0;
};

struct ClipRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

struct DrawItem {
  const Material* material = nullptr;       // null: "UI/Default" with no properties
  const Texture2D* texture = nullptr;       // the "_MainTex"; null: `picture`, the material's, else white
  const RenderTexture* picture = nullptr;   // a target drawn as a picture
  std::span<const Vertex> vertices = {};    // a triangle list
  std::optional<ClipRect> clip = std::nullopt;  // viewport pixels; none: the whole viewport
};

struct RenderStats {
  long drawCalls = 0;
  long fullUploads = 0;    // whole-picture texture uploads
  long regionUploads = 0;  // partial ones
  long unblendedDraws = 0; // draw calls made without blending (opaque batches, blits)
  void Reset() { *this = {}; }
};

class Renderer final : public GraphicsDevice {
 public:
  // Installs itself as the engine's GraphicsDevice until destroyed.
  explicit Renderer(GlContext& context);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws every frame of `engine` at its render step.
  void AttachTo(Engine& engine);

  // Submits what each camera shows; called for every camera that renders, in order.
  using SceneDrawer = std::function<void(Renderer&, const Camera&)>;
  void AddSceneDrawer(SceneDrawer drawer) { drawers_.push_back(std::move(drawer)); }

  // Renders every enabled camera (depth order): target or screen, clear, scene drawers, post-process,
  // after-render hooks; then presents the screen.
  void RenderFrame();

  // Immediate drawing: Begin selects a target (null: the screen), its whole area as the viewport and
  // the pixel view, and clears it when asked; End flushes.
  void Begin(RenderTexture* target, std::optional<Color> clear = std::nullopt);
  void Draw(const DrawItem& item);
  void End() { Flush(); }
  // Positions from now on: viewport pixels, or the world as `camera` sees it.
  void SetPixelView();
  void SetCameraView(const Camera& camera);
  // Draws the overlay canvases of the list (overlays, and camera canvases without a camera) into
  // the current target, in order.
  void DrawUI(const DrawList& list);
  // Draws one canvas's batches in the current view.
  void DrawCanvas(const CanvasDrawList& canvas);

  // The screen's pixels (bottom row first).
  bool ReadScreen(Texture2D& into);
  // Headless: the target the screen is kept in (null with a window).
  const std::shared_ptr<RenderTexture>& screenTarget() const { return screen_; }

  bool ReadPixels(const RenderTexture& source, Texture2D& into) override;
  void Blit(const RenderTexture* source, RenderTexture* destination, const Material* material, int pass) override;

  ShaderLibrary& shaders() { return shaders_; }
  RenderStats& stats() { return stats_; }
  GlContext& context() { return context_; }

 private:
  struct Target;
  struct Batch {
    const Program* program = nullptr;
    const Material* material = nullptr;
    unsigned mainTexture = 0;
    std::optional<ClipRect> clip;
    bool blend = true;
    int view = 0;  // the view serial the batch was made in
  };
  struct Viewport {
    int x = 0, y = 0, width = 1, height = 1;
  };

  void SyncScreen();
  void Bind(RenderTexture* target);  // null: the screen
  unsigned TargetFramebuffer(const RenderTexture& target);
  unsigned TargetColor(const RenderTexture& target);
  // The texture's GPU copy, uploaded or updated as needed; `opaque` (when given) tells whether every
  // pixel of it is opaque.
  unsigned TextureId(const Texture2D& texture, bool* opaque = nullptr);
  void Flush();
  void Submit(const Batch& batch, std::span<const Vertex> vertices);
  void RenderCamera(Camera& camera);
  void SetViewport(Viewport viewport);
  void SetView(const Matrix4x4& toClip);
  // The scene's graphics and this camera's canvases, sorted, in the camera's view (ScenePass.cpp).
  void DrawScene(const Camera& camera);
  // The engine's immediate-mode GUI of this frame over the whole screen, last (GuiPass.cpp).
  void DrawGUI();
  std::optional<ClipRect> CanvasClip(const DrawBatch& batch, float planeZ) const;

  GlContext& context_;
  ShaderLibrary shaders_;
  std::shared_ptr<int> token_;  // GPU copies made by this renderer hold it weakly
  unsigned vao_ = 0, vbo_ = 0, white_ = 0;
  unsigned targetFormat_ = 0;  // the GL format of render targets' colour
  std::shared_ptr<RenderTexture> screen_;
  int targetWidth_ = 1, targetHeight_ = 1;
  Viewport viewport_;
  Matrix4x4 toClip_;    // the current view: positions → clip space
  int viewSerial_ = 0;  // changes with every view
  bool pixelView_ = true;
  Batch batch_;
  std::vector<Vertex> pending_;
  std::vector<Vertex> expanded_;  // one UI batch as a triangle list
  std::vector<Vertex> sceneVertices_;  // one part of a scene mesh in world space
  std::vector<engine::Renderer*> sceneRenderers_;
  std::vector<SceneDrawer> drawers_;
  RenderStats stats_;
};

}  // namespace engine::render
