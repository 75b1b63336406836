// What the UI hands a renderer after the canvas rebuild: per root canvas, its batches in draw order.
//
// Plain data, rebuilt on the frame loop; a renderer reads it after Engine::Step and must not keep
// pointers into it across frames. Positions are in the canvas's world space: for a screen-overlay
// canvas that is screen pixels, origin bottom left, y up; for a camera canvas (laid before its
// camera) and a world-space canvas the scene's world, which cameras project.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Material.h"
#include "engine/Texture2D.h"
#include "engine/ui/UIVertex.h"

namespace engine {

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// Consecutive graphics with the same material, texture and clip share one batch. Graphics below a
// rect mask (RectMask2D) are clipped to its rect; those wholly outside it are not in the list.
struct DrawBatch {
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;  // into `vertices`, triangle list
  std::shared_ptr<Material> material;
  std::shared_ptr<Texture2D> texture;  // the main texture (the engine's white texture when none)
  bool clipped = false;
  Rect clipRect;  // in the same space as the positions, when `clipped`: draw only inside it
};

// The clip a graphic is drawn with: the intersection of the rect masks above it, when any.
struct DrawClip {
  bool on = false;
  Rect rect;
};

struct CanvasDrawList {
  int canvasId = 0;  // instance id of the root canvas
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  int cameraId = 0;     // a camera canvas: the instance id of the camera that draws it (0: an overlay)
  Vector3 worldOrigin;  // the canvas's world position (cameras sort it by distance among the scene's graphics)
  std::vector<DrawBatch> batches;  // in draw order (back to front)
};

// Every root canvas of the frame, in draw order (overlay canvases by sorting order, after the
// camera and world canvases, which cameras draw among the scene's graphics).
struct DrawList {
  std::vector<CanvasDrawList> canvases;
  size_t batchCount() const {
    size_t n = 0;
    for (const auto& c : canvases) n += c.batches.size();
    return n;
  }
};

// Something that draws the UI's draw list once per frame.
class UIRenderer {
 public:
  virtual ~UIRenderer() = default;
  virtual void Render(const DrawList& list) = 0;
};

// Draws nothing; keeps what it was given, for tests and headless runs.
class NullRenderer : public UIRenderer {
 public:
  void Render(const DrawList& list) override {
    ++frames;
    last = list;
  }
  int frames = 0;
  DrawList last;
};

}  // namespace engine
