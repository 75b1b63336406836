// The UI's per-frame pass, one per engine: it runs in the engine's canvas-rebuild step (after
// LateUpdate and the after-update hooks) and
//   1. lays root screen canvases over the screen (size and scale factor),
//   2. runs the layout groups when any rect moved, resized, reparented or changed activity,
//   3. rebuilds the graphics marked dirty (only those, once each),
//   4. updates the draw list: in place for a rebuilt graphic whose mesh kept its shape, material
//      and texture; otherwise every canvas is walked again (rect masks give the batches below them
//      their clip rects on the way, see RectMask2D),
//   5. hands the draw list to the renderer, when one is set.
// A frame in which nothing changed does nothing but compare two counters.
//
// Frame loop only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Material.h"
#include "engine/Texture2D.h"
#include "engine/ui/DrawList.h"

namespace engine {

class Canvas;
class Graphic;
class LayoutGroup;
class Transform;

class UIFrame {
 public:
  // The pass of the current engine, made (and hooked into its frame) on first use; null without an
  // engine.
  static UIFrame* Current();

  void QueueGraphic(Graphic* g);
  void ForgetGraphic(Graphic* g);
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddLayoutGroup(LayoutGroup* g);
  void RemoveLayoutGroup(LayoutGroup* g);
  // Something changed what is drawn or in which order (activity, canvas groups, materials).
  void MarkStructure() {
    structureDirty_ = rootsDirty_ = true;
    ++structureChanges_;
  }
  // Counts MarkStructure calls and forgotten graphics: what raycasts cache stays right while it
  // and the rect change count stay.
  uint64_t structureChangeCount() const { return structureChanges_; }
  // The current frame's structure changed (a canvas, group or mask came, went or moved); no frame, no-op.
  static void MarkCurrentStructure() {
    if (UIFrame* frame = Current()) frame->MarkStructure();
  }

  // The pass itself (the engine calls it every frame).
  void Run();

  const DrawList& drawList() const { return list_; }
  // Every enabled canvas, in the order they were enabled (pointer raycasts walk them).
  const std::vector<Canvas*>& canvases() const { return canvases_; }
  // The renderer that draws after every pass (not owned; null for none).
  void SetRenderer(UIRenderer* renderer) { renderer_ = renderer; }

  std::shared_ptr<Texture2D> whiteTexture();
  std::shared_ptr<Material> defaultMaterial();

  // What the last pass did, for tests and tools.
  struct Stats {
    int graphicsRebuilt = 0;
    int patched = 0;       // draw-list entries rewritten in place
    bool fullDraw = false;  // every canvas walked again
    bool layout = false;    // layout groups ran
  };
  const Stats& lastStats() const { return stats_; }

 private:
  void RunLayouts();
  bool Patch(Graphic& g);
  void RebuildDrawList();
  void Walk(Transform& t, Canvas& root, CanvasDrawList& out, float alpha, DrawClip clip, size_t& usedBatches);
  void Append(Graphic& g, CanvasDrawList& out, float alpha, const DrawClip& clip, size_t& usedBatches);

  std::vector<Graphic*> queue_;
  std::vector<Canvas*> canvases_;
  std::vector<LayoutGroup*> layoutGroups_;
  DrawList list_;
  std::vector<Canvas*> drawRoots_;
  std::vector<Canvas*> screenRoots_;  // root canvases laid over the screen
  bool rootsDirty_ = true;
  bool scaledRoots_ = false;  // a screen root has a scaler
  uint64_t seenScreen_ = ~uint64_t{0};
  UIRenderer* renderer_ = nullptr;
  std::shared_ptr<Texture2D> white_;
  std::shared_ptr<Material> defaultMaterial_;
  uint64_t seenChanges_ = ~uint64_t{0};
  uint64_t generation_ = 1;
  int nextCanvasOrder_ = 0;
  bool structureDirty_ = true;
  uint64_t structureChanges_ = 0;
  Stats stats_;
};

}  // namespace engine
