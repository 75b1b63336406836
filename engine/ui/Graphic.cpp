/*
 * Turns changes into dirty flags and a place in the current UIFrame's queue, so that several
 * changes cost one rebuild. Rebuild then clears each set flag and refills the mesh or updates the
 * material. A disabled graphic keeps its flags without being queued; OnEnable marks everything
 * again, which queues it. Disabling or destroying it calls ForgetGraphic on the frame.
 */
#include "engine/ui/Graphic.h"

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIFrame.h"

namespace engine {

Graphic::~Graphic() {
  if (queued_)
    if (UIFrame* frame = UIFrame::Current()) frame->ForgetGraphic(this);
}

void Graphic::SetColor(Color c) {
  if (c == color_) return;
  color_ = c;
  SetVerticesDirty();
}

void Graphic::SetTint(Color c) {
  if (c == tint_) return;
  tint_ = c;
  SetVerticesDirty();  // the draw list's colours are placed again
}

std::shared_ptr<Material> Graphic::material() const { return material_ ? material_ : defaultMaterial(); }

void Graphic::SetMaterial(std::shared_ptr<Material> m) {
  if (m == material_) return;
  material_ = std::move(m);
  SetMaterialDirty();
}

std::shared_ptr<Material> Graphic::defaultMaterial() const { return defaultGraphicMaterial(); }

std::shared_ptr<Texture2D> Graphic::mainTexture() const { return whiteTexture(); }

std::shared_ptr<Texture2D> Graphic::whiteTexture() {
  // Without a current UIFrame the result is null, which mainTexture passes on to its callers.
  UIFrame* frame = UIFrame::Current();
  return frame ? frame->whiteTexture() : nullptr;
}

std::shared_ptr<Material> Graphic::defaultGraphicMaterial() {
  UIFrame* frame = UIFrame::Current();
  return frame ? frame->defaultMaterial() : nullptr;
}

Canvas* Graphic::canvas() const {
  // A disabled canvas is passed over, and the search goes on to one further up.
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c;
  return nullptr;
}

RectTransform* Graphic::rectTransform() const { return gameObject() ? gameObject()->rectTransform() : nullptr; }

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
  verticesDirty_ = true;
  Queue();
}

void Graphic::SetMaterialDirty() {
  materialDirty_ = true;
  Queue();
}

void Graphic::SetLayoutDirty() { RectTransform::NoteChange(); }

void Graphic::Queue() {
  if (queued_ || !isActiveAndEnabled()) return;  // OnEnable queues what changed meanwhile
  if (UIFrame* frame = UIFrame::Current()) frame->QueueGraphic(this);
}

Rect Graphic::GetPixelAdjustedRect() const {
  RectTransform* rt = rectTransform();
  if (!rt) return {};
  Canvas* c = canvas();
  return c ? c->PixelAdjustRect(rt->rect(), *rt) : rt->rect();
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point) const {
  Canvas* c = canvas();
  return c ? c->PixelAdjustPoint(point, *transform()) : point;
}

void Graphic::Rebuild() {
  if (verticesDirty_) {
    // Cleared first, so a change made while the mesh is being filled sets the flag again instead
    // of being lost.
    verticesDirty_ = false;
    UpdateGeometry();
  }
  if (materialDirty_) {
    materialDirty_ = false;
    UpdateMaterial();
  }
}

void Graphic::UpdateGeometry() {
  ++geometryBuilds_;
  // Cleared even without a RectTransform, so no old mesh is left behind.
  mesh_.Clear();
  if (rectTransform()) OnPopulateMesh(mesh_);
}

void Graphic::OnPopulateMesh(MeshBuilder& vh) {
  Rect r = GetPixelAdjustedRect();
  // The tint is left out here, as it is applied when the draw list's colours are placed.
  Color32 c = ToColor32(color_);
  UIVertex corners[4];
  // Upper left, upper right, lower right, lower left, in step with `uv`: a 100 by 50 rect at (0,
  // 0) gives (0, 50), (100, 50), (100, 0), (0, 0).
  const Vector2 at[4] = {{r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}, {r.x, r.y}};
  const Vector2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    corners[i].position = at[i];
    corners[i].color = c;
    corners[i].uv0 = {uv[i].x, uv[i].y, 0, 0};
  }
  vh.AddUIVertexQuad(corners);
}

void Graphic::OnEnable() {
  UIFrame::MarkCurrentStructure();
  SetAllDirty();
}

void Graphic::OnDisable() {
  if (UIFrame* frame = UIFrame::Current()) frame->ForgetGraphic(this);
  SetLayoutDirty();
}

void Graphic::OnDestroy() {
  if (UIFrame* frame = UIFrame::Current()) frame->ForgetGraphic(this);
}

void Graphic::OnTransformParentChanged() {
  // The new ancestors may bring another canvas or group alpha, so the structure is marked besides
  // the graphic itself.
  UIFrame::MarkCurrentStructure();
  SetAllDirty();
}

void Graphic::OnRectTransformDimensionsChange() { SetVerticesDirty(); }

}  // namespace engine
