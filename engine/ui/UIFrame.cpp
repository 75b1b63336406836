/*
 * Collects what changed in the UI between frames and turns it into batches of vertices and indices
 * for the renderer. Registration calls only store raw pointers and raise flags; Run later reads
 * the flags and counters to choose how much work to do. A full walk leaves in each graphic it
 * reaches a record of where its vertices went, and Patch uses that record to overwrite them
 * without another walk. The generation number tells whether a record belongs to the current list.
 */
#include "engine/ui/UIFrame.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectMask2D.h"

namespace engine {
namespace {

// One frame's UI state per engine, rebuilt at the engine's canvas rebuild step.
struct Home {
  Home() {
    // The hook captures this Home's address, so the object must stay in place for as long as the
    // engine can call it.
    Engine::Current().AddCanvasRebuildHook([this] { frame.Run(); });
  }
  UIFrame frame;
};

}  // namespace

UIFrame* UIFrame::Current() {
  Engine* engine = Engine::TryCurrent();
  return engine ? &engine->Slot<Home>().frame : nullptr;
}

void UIFrame::QueueGraphic(Graphic* g) {
  // The flag keeps a graphic to one waiting entry, however often it is marked.
  if (g->queued_) return;
  g->queued_ = true;
  queue_.push_back(g);
}

void UIFrame::ForgetGraphic(Graphic* g) {
  // The entry is nulled, not erased, because Run walks the queue by index and a graphic may go
  // away during a rebuild; erasing would shift the entries still to come.
  if (g->queued_) std::replace(queue_.begin(), queue_.end(), g, static_cast<Graphic*>(nullptr));
  g->queued_ = false;
  structureDirty_ = true;
  ++structureChanges_;
}

void UIFrame::AddCanvas(Canvas* c) {
  // The number only rises, so a canvas removed and added again sorts after its equals.
  c->order_ = nextCanvasOrder_++;
  canvases_.push_back(c);
  MarkStructure();
}

void UIFrame::RemoveCanvas(Canvas* c) {
  std::erase(canvases_, c);
  // This also sets rootsDirty_, which makes Run refill screenRoots_ before using it; the removed
  // canvas's pointer may still be in there.
  MarkStructure();
}

void UIFrame::AddLayoutGroup(LayoutGroup* g) {
  layoutGroups_.push_back(g);
  // Layouts run only when the rect change count has moved, so a new group notes a change to get
  // its first layout.
  RectTransform::NoteChange();
}

void UIFrame::RemoveLayoutGroup(LayoutGroup* g) { std::erase(layoutGroups_, g); }

std::shared_ptr<Texture2D> UIFrame::whiteTexture() {
  // The cached texture is shared by all callers and can be destroyed from outside, in which case
  // the next call makes a new one.
  if (!white_ || white_->IsDestroyed()) {
    white_ = std::make_shared<Texture2D>(4, 4);
    white_->SetName("UnityWhite");
    white_->Fill({255, 255, 255, 255});
  }
  return white_;
}

std::shared_ptr<Material> UIFrame::defaultMaterial() {
  if (!defaultMaterial_ || defaultMaterial_->IsDestroyed()) {
    defaultMaterial_ = std::make_shared<Material>("UI/Default");
    defaultMaterial_->SetName("Default UI Material");
  }
  return defaultMaterial_;
}

void UIFrame::Run() {
  // Cleared before the early return, so a steady frame reports no work.
  stats_ = {};
  // The steady frame: nothing moved, nothing dirty, the same screen.
  if (!rootsDirty_ && !structureDirty_ && !scaledRoots_ && queue_.empty() && Screen::sizeChanges() == seenScreen_ &&
      RectTransform::changeCount() == seenChanges_) {
    if (renderer_) renderer_->Render(list_);
    return;
  }
  seenScreen_ = Screen::sizeChanges();
  const int w = Screen::width(), h = Screen::height();
  if (rootsDirty_) {  // canvases came, went or moved: which ones cover the screen
    rootsDirty_ = false;
    screenRoots_.clear();
    scaledRoots_ = false;
    for (Canvas* c : canvases_) {
      auto* scaler = c->gameObject()->GetComponent<CanvasScaler>();
      if (scaler != c->scaler_.get()) {
        c->scaler_ = scaler;
        std::fill(std::begin(c->scaledFor_), std::end(c->scaledFor_), 0.0f);
      }
      if (c->isRootCanvas() && c->renderMode() != RenderMode::WorldSpace) {
        screenRoots_.push_back(c);
        // A scaler's inputs and a camera canvas's camera are checked every frame.
        scaledRoots_ = scaledRoots_ || scaler || c->renderMode() == RenderMode::ScreenSpaceCamera;
      }
    }
  }
  // This comes before the change count is tested below, so that rects moved by a refresh get their
  // layouts in the same pass. A plain overlay root is skipped while the screen keeps the size it
  // was last laid for.
  for (Canvas* c : screenRoots_)
    if (c->scaler_ || c->renderMode() == RenderMode::ScreenSpaceCamera || w != c->laidWidth_ || h != c->laidHeight_)
      c->RefreshRoot();

  if (RectTransform::changeCount() != seenChanges_) {
    RunLayouts();
    // Moved rects make the matrices stored in the graphics stale, so patching in place is not
    // enough.
    structureDirty_ = true;
  }

  // Rebuilding may queue more (a size change marks vertices dirty); take the queue as it grows.
  for (size_t i = 0; i < queue_.size(); ++i) {
    Graphic* g = queue_[i];
    if (!g) continue;
    // Cleared before Rebuild, so that a graphic marked again while it rebuilds can rejoin the
    // queue and be taken later in this loop.
    g->queued_ = false;
    g->Rebuild();
    ++stats_.graphicsRebuilt;
    // Once one graphic cannot be patched, the rest skip the attempt, since the full walk will
    // place them anyway.
    if (!structureDirty_ && !Patch(*g)) structureDirty_ = true;
  }
  queue_.clear();

  if (structureDirty_) RebuildDrawList();
  // Read after layouts and rebuilds, so the pass's own rect changes do not count as new ones next
  // frame.
  seenChanges_ = RectTransform::changeCount();
  if (renderer_) renderer_->Render(list_);
}

void UIFrame::RunLayouts() {
  stats_.layout = !layoutGroups_.empty();
  if (layoutGroups_.empty()) return;
  // Parents first: a group sizes its children, whose own groups then place theirs.
  std::vector<std::pair<int, LayoutGroup*>> order;
  order.reserve(layoutGroups_.size());
  for (LayoutGroup* g : layoutGroups_) {
    int depth = 0;
    // An object at the top of the hierarchy gets depth 1, its child 2, and so on.
    for (Transform* t = g->transform(); t; t = t->parent()) ++depth;
    order.emplace_back(depth, g);
  }
  // Stable, so groups at equal depth run in the order they were added.
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [depth, g] : order) g->SetLayout();
}

// ---------------------------------------------------------------------------------------------------
// The draw list
// ---------------------------------------------------------------------------------------------------
namespace {

// Whether a mesh placed by `m` lies wholly outside `clip` (nothing of it would show).
bool OutsideClip(const MeshBuilder& mesh, const Matrix4x4& m, const Rect& clip) {
  auto vs = mesh.vertices();
  if (vs.empty()) return true;
  float x0 = vs[0].position.x, x1 = x0, y0 = vs[0].position.y, y1 = y0;
  for (const UIVertex& v : vs) {
    x0 = std::min(x0, v.position.x);
    x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y);
    y1 = std::max(y1, v.position.y);
  }
  // The test uses the mesh's bounding box, so a shape whose box overlaps the clip is kept even if
  // none of it shows. Touching edges count as outside: with a clip from x = 0 to 100, a box
  // starting at 100 is left out.
  Rect b = WorldBounds(m, {x0, y0, x1 - x0, y1 - y0});
  return b.x + b.width <= clip.x || b.x >= clip.x + clip.width || b.y + b.height <= clip.y ||
         b.y >= clip.y + clip.height;
}

// Places a graphic's vertices in the canvas's world, its canvas groups' alpha and its tint applied.
void Place(const MeshBuilder& mesh, const Matrix4x4& m, float alpha, Color tint, UIVertex* out) {
  auto src = mesh.vertices();
  const bool tinted = !(tint == Color::white());
  for (size_t i = 0; i < src.size(); ++i) {
    UIVertex v = src[i];
    v.position = m.MultiplyPoint(v.position);
    if (tinted) {
      v.color.r = ToByteChannel(v.color.r / 255.0f * tint.r);
      v.color.g = ToByteChannel(v.color.g / 255.0f * tint.g);
      v.color.b = ToByteChannel(v.color.b / 255.0f * tint.b);
      v.color.a = ToByteChannel(v.color.a / 255.0f * tint.a);
    }
    // Multiplies with the tint's alpha applied above: an opaque vertex under tint alpha 0.5 and
    // group alpha 0.5 ends at about 64 of 255.
    if (alpha < 1) v.color.a = ToByteChannel(v.color.a / 255.0f * alpha);
    out[i] = v;
  }
}

}  // namespace

bool UIFrame::Patch(Graphic& g) {
  if (g.drawGeneration_ != generation_) return false;  // not drawn yet
  const MeshBuilder& mesh = g.mesh();
  // The graphic owns a fixed slice of a shared batch. A different count would overrun the
  // neighbour's slice or leave old data behind, so it calls for a full walk.
  if (static_cast<uint32_t>(mesh.currentVertCount()) != g.drawVertexCount_ ||
      static_cast<uint32_t>(mesh.currentIndexCount()) != g.drawIndexCount_)
    return false;
  if (g.drawVertexCount_ == 0) return true;
  // Left out as wholly clipped: fine while it stays outside.
  if (g.drawBatch_ < 0) return g.drawClip_.on && OutsideClip(mesh, g.drawMatrix_, g.drawClip_.rect);
  DrawBatch& batch = list_.canvases[static_cast<size_t>(g.drawList_)].batches[static_cast<size_t>(g.drawBatch_)];
  if (batch.material != g.materialForRendering() || batch.texture != g.mainTexture()) return false;
  Place(mesh, g.drawMatrix_, g.drawAlpha_, g.tint(), batch.vertices.data() + g.drawVertex_);
  auto idx = mesh.indices();
  uint32_t* dst = batch.indices.data() + g.drawIndex_;
  for (size_t i = 0; i < idx.size(); ++i) dst[i] = idx[i] + g.drawVertex_;
  ++stats_.patched;
  return true;
}

void UIFrame::RebuildDrawList() {
  // Cleared before the walk, so a mark raised during it survives to the next pass.
  structureDirty_ = false;
  stats_.fullDraw = true;
  // Graphics this walk does not reach keep the old number, and Patch then refuses their outdated
  // offsets.
  ++generation_;
  drawRoots_.clear();
  for (Canvas* c : canvases_)
    if (c->isDrawRoot()) drawRoots_.push_back(c);
  // Camera and world canvases first, overlays on top; then by sorting order, then as registered.
  // (A camera canvas without a camera is an overlay.)
  auto overlay = [](const Canvas* c) {
    const Canvas* root = c->rootCanvas();
    return root->renderMode() == RenderMode::ScreenSpaceOverlay || (root->renderMode() == RenderMode::ScreenSpaceCamera && !root->viewCamera());
  };
  std::sort(drawRoots_.begin(), drawRoots_.end(), [&](const Canvas* a, const Canvas* b) {
    bool ao = overlay(a), bo = overlay(b);
    if (ao != bo) return !ao;
    if (a->sortingOrder() != b->sortingOrder()) return a->sortingOrder() < b->sortingOrder();
    // order_ differs for every canvas, so ties are settled and an unstable sort is enough.
    return a->order_ < b->order_;
  });
  // Sized once before any walk: Append works out a list's index from its address in this vector.
  // Entries that remain keep their batches, whose storage is used again; `used` counts those
  // filled this time and the resize after Walk drops the rest.
  list_.canvases.resize(drawRoots_.size());
  for (size_t i = 0; i < drawRoots_.size(); ++i) {
    Canvas& root = *drawRoots_[i];
    CanvasDrawList& out = list_.canvases[i];
    out.canvasId = root.GetInstanceID();
    out.renderMode = root.rootCanvas()->renderMode();
    out.sortingOrder = root.sortingOrder();
    Camera* camera = root.rootCanvas()->viewCamera();
    out.cameraId = camera ? camera->GetInstanceID() : 0;
    out.worldOrigin = root.transform()->position();
    size_t used = 0;
    float alpha = 1;
    // Groups above a nested root still fade it.
    for (Transform* t = root.transform()->parent(); t; t = t->parent()) {
      // The loop starts at the parent because Walk applies the root's own groups. A group that
      // ignores its parents still counts itself: 0.5 on such a group below one of 0.2 gives 0.5,
      // not 0.1.
      bool stop = false;
      for (auto& comp : t->gameObject()->components())
        if (auto* group = dynamic_cast<CanvasGroup*>(comp.get()); group && group->isActiveAndEnabled()) {
          alpha *= group->alpha();
          stop = stop || group->ignoreParentGroups();
        }
      if (stop) break;
    }
    Walk(*root.transform(), root, out, alpha, {}, used);
    out.batches.resize(used);
  }
}

// Goes parent first, then children in order, so later objects are drawn over earlier ones. Alpha
// and clip are passed by value and reach only the subtree, while `used` is shared by the whole
// walk.
void UIFrame::Walk(Transform& t, Canvas& root, CanvasDrawList& out, float alpha, DrawClip clip, size_t& used) {
  GameObject& go = *t.gameObject();
  if (!go.activeInHierarchy()) return;
  Graphic* graphic = nullptr;
  RectMask2D* mask = nullptr;
  for (auto& comp : go.components()) {
    Component* c = comp.get();
    if (!c->isActiveAndEnabled()) continue;
    if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
      alpha = group->ignoreParentGroups() ? group->alpha() : alpha * group->alpha();
    } else if (auto* canvas = dynamic_cast<Canvas*>(c)) {
      if (canvas != &root && canvas->isDrawRoot()) return;  // drawn as its own entry
    } else if (auto* m = dynamic_cast<RectMask2D*>(c)) {
      mask = mask ? mask : m;
    } else if (!graphic) {
      graphic = dynamic_cast<Graphic*>(c);
    }
  }
  if (graphic) Append(*graphic, out, alpha, clip, used);
  if (mask) {  // clips what lies below it, not the graphic beside it
    Rect r = mask->canvasRect();
    // Nested masks can only narrow the area: 0..100 inside 50..150 leaves 50..100.
    clip.rect = clip.on ? IntersectRects(clip.rect, r) : r;
    clip.on = true;
  }
  for (Transform* child : t.children()) Walk(*child, root, out, alpha, clip, used);
}

void UIFrame::Append(Graphic& g, CanvasDrawList& out, float alpha, const DrawClip& clip, size_t& used) {
  const MeshBuilder& mesh = g.mesh();
  g.drawGeneration_ = generation_;
  g.drawList_ = static_cast<int>(&out - list_.canvases.data());
  g.drawMatrix_ = g.transform()->localToWorldMatrix();
  g.drawAlpha_ = alpha;
  g.drawVertexCount_ = static_cast<uint32_t>(mesh.currentVertCount());
  g.drawIndexCount_ = static_cast<uint32_t>(mesh.currentIndexCount());
  // Stored even when the graphic is left out below, because Patch repeats the clip test with this
  // rect and matrix.
  g.drawClip_ = clip;
  if (g.drawVertexCount_ == 0 || g.drawIndexCount_ == 0 || (clip.on && OutsideClip(mesh, g.drawMatrix_, clip.rect))) {
    g.drawBatch_ = -1;
    return;
  }
  std::shared_ptr<Material> material = g.materialForRendering();
  std::shared_ptr<Texture2D> texture = g.mainTexture();
  // Only the latest batch may be extended, since joining an earlier one would change what covers
  // what. Materials A, B, A therefore make three batches.
  DrawBatch* batch = used ? &out.batches[used - 1] : nullptr;
  if (!batch || batch->material != material || batch->texture != texture || batch->clipped != clip.on ||
      (clip.on && !(batch->clipRect == clip.rect))) {
    if (out.batches.size() <= used) out.batches.emplace_back();
    batch = &out.batches[used++];
    // The slot may hold a batch from an earlier walk; clearing drops its contents before this
    // walk's graphics are added.
    batch->vertices.clear();
    batch->indices.clear();
    batch->material = std::move(material);
    batch->texture = std::move(texture);
    batch->clipped = clip.on;
    batch->clipRect = clip.on ? clip.rect : Rect{};
  }
  g.drawBatch_ = static_cast<int>(used - 1);
  g.drawVertex_ = static_cast<uint32_t>(batch->vertices.size());
  g.drawIndex_ = static_cast<uint32_t>(batch->indices.size());
  // Grown before the data pointer is taken, as resizing may move the storage.
  batch->vertices.resize(batch->vertices.size() + g.drawVertexCount_);
  Place(mesh, g.drawMatrix_, alpha, g.tint(), batch->vertices.data() + g.drawVertex_);
  // Mesh indices count from 0, batch indices from the batch's first vertex: with drawVertex_ 4, a
  // triangle 0, 1, 2 becomes 4, 5, 6.
  for (uint32_t i : mesh.indices()) batch->indices.push_back(i + g.drawVertex_);
}

}  // namespace engine
