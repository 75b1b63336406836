/*
 * Keeps a root canvas's rectangle, scale and placement in step with the screen or its camera, and
 * answers which canvas governs an object. RefreshRoot takes the view size, lets an enabled scaler
 * choose the scale, then lays the rectangle out again if size, scale or camera differ from the
 * last layout. Storing -1 as the laid width forces that layout, which is how setters and lifecycle
 * callbacks request it. Pixel snapping relies on the resulting placement, where without a camera
 * world units are screen pixels.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIFrame.h"

namespace engine {
namespace {

// The 2D part of an affine matrix, inverted (the UI never shears or projects).
Vector2 InverseMap(const Matrix4x4& m, Vector2 world) {
  // The matrix is column-major: elements 0 and 1 are the x axis, 4 and 5 the y axis, 12 and 13 the
  // translation. With scale 2 and translation (10, 20), world (14, 26) maps back to (2, 3). A zero
  // determinant has no inverse and yields the origin.
  float a = m.m[0], b = m.m[4], c = m.m[1], d = m.m[5];
  float det = a * d - b * c;
  if (det == 0) return {};
  float x = world.x - m.m[12], y = world.y - m.m[13];
  return {(d * x - b * y) / det, (-c * x + a * y) / det};
}

}  // namespace

void Canvas::SetRenderMode(RenderMode mode) {
  if (mode == renderMode_) return;
  renderMode_ = mode;
  laidWidth_ = -1;
  UIFrame::MarkCurrentStructure();
}

void Canvas::SetSortingOrder(int order) {
  if (order == sortingOrder_) return;
  sortingOrder_ = order;
  UIFrame::MarkCurrentStructure();
}

void Canvas::SetOverrideSorting(bool value) {
  if (value == overrideSorting_) return;
  overrideSorting_ = value;
  UIFrame::MarkCurrentStructure();
}

void Canvas::SetPixelPerfect(bool value) {
  if (value == pixelPerfect_) return;
  pixelPerfect_ = value;
  RectTransform::NoteChange();  // every graphic's snapped rect may move
  for (Graphic* g : gameObject()->GetComponentsInChildren<Graphic>()) g->SetVerticesDirty();
}

void Canvas::SetScaleFactor(float value) {
  // The negated test also catches NaN. The scale must stay positive because RefreshRoot divides
  // the screen size by it.
  if (!(value > 0)) value = 1;
  if (value != scaleFactor_) laidWidth_ = -1;  // a root canvas is laid out again
  scaleFactor_ = value;
}

// Disabled or inactive canvases above are ignored, so switching off an outer canvas can make this
// one a root.
bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return false;
  return true;
}

// Does not stop at the first match: each active canvas further up replaces the last, leaving the
// outermost, or this canvas if there is none.
Canvas* Canvas::rootCanvas() const {
  const Canvas* root = this;
  for (Transform* t = transform()->parent(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) root = c;
  return const_cast<Canvas*>(root);
}

// Unlike the root searches, this starts at the object itself and stops at the nearest match; null
// means no active draw root is above it.
Canvas* Canvas::DrawRootOf(const GameObject& object) {
  for (Transform* t = object.transform(); t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled() && c->isDrawRoot()) return c;
  return nullptr;
}

Vector2 Canvas::PixelAdjustPoint(Vector2 point, const Transform& space) const {
  const Canvas* root = rootCanvas();
  if (!root->pixelPerfect_ || root->renderMode_ == RenderMode::WorldSpace || root->viewCamera()) return point;
  Matrix4x4 m = space.localToWorldMatrix();
  Vector3 world = m.MultiplyPoint(point);
  return InverseMap(m, {std::round(world.x), std::round(world.y)});
}

Rect Canvas::PixelAdjustRect(Rect rect, const Transform& space) const {
  const Canvas* root = rootCanvas();
  if (!root->pixelPerfect_ || root->renderMode_ == RenderMode::WorldSpace || root->viewCamera()) return rect;
  // Corners snap separately, so the size may change but shared edges still meet: at scale 1 from
  // the origin, x 0.4 with width 1.2 spans 0.4 to 1.6 and becomes 0 to 2.
  Vector2 lo = PixelAdjustPoint(rect.min(), space), hi = PixelAdjustPoint(rect.max(), space);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// A camera-mode canvas whose camera is missing or disabled gets null, and is then laid out and
// snapped like one drawn straight to the screen.
Camera* Canvas::viewCamera() const {
  if (renderMode_ != RenderMode::ScreenSpaceCamera) return nullptr;
  Camera* camera = worldCamera.get();
  return camera && camera->isActiveAndEnabled() ? camera : nullptr;
}

void Canvas::RefreshRoot() {
  Camera* camera = viewCamera();
  Rect view = camera ? camera->pixelRect()
                     : Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  int w = static_cast<int>(std::lround(view.width)), h = static_cast<int>(std::lround(view.height));
  Vector2 screen{static_cast<float>(w), static_cast<float>(h)};
  // The scaler runs before the comparison below, so a new scale takes effect in the same call.
  if (CanvasScaler* scaler = scaler_.get(); scaler && scaler->enabled()) {
    // Recomputed only when an input changed (scripts may set the scaler's fields at any time).
    const float inputs[7] = {screen.x, screen.y, static_cast<float>(scaler->uiScaleMode * 4 + scaler->screenMatchMode),
                             scaler->scaleFactor, scaler->referenceResolution.x, scaler->referenceResolution.y,
                             scaler->matchWidthOrHeight};
    if (!std::equal(inputs, inputs + 7, scaledFor_)) {
      std::copy(inputs, inputs + 7, scaledFor_);
      SetScaleFactor(scaler->ScaleFor(screen));
    }
    referencePixelsPerUnit = scaler->referencePixelsPerUnit;
  }
  RectTransform* rt = gameObject()->rectTransform();
  int cameraId = camera ? camera->GetInstanceID() : 0;
  if (w != laidWidth_ || h != laidHeight_ || scaleFactor_ != laidScale_ || cameraId != laidCamera_) {
    laidWidth_ = w;
    laidHeight_ = h;
    laidScale_ = scaleFactor_;
    laidCamera_ = cameraId;
    if (!rt) return;
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    // The size is in canvas units: 1920 × 1080 pixels at scale 1.5 gives 1280 × 720.
    rt->SetRootSize(screen / scaleFactor_);
    if (!camera) {
      // Canvas units × scale = screen pixels, origin at the screen's lower-left corner.
      rt->SetLocalRotation({});
      rt->SetLocalScale({scaleFactor_, scaleFactor_, scaleFactor_});
      rt->SetLocalPosition({rt->localPosition().x, rt->localPosition().y, 0});
      // The pivot is the centre, so half the screen puts the lower-left corner at the origin. The
      // local position set before this serves to clear z.
      rt->SetAnchoredPosition(screen / 2);
    }
  }
  if (camera && rt) PlaceBefore(*camera, screen);  // every frame: the camera may have moved
}

// Scales the canvas to fill the camera's view at the plane distance, which is held between the
// clip planes. With orthographic size 5, 1000 pixels of height and scale factor 2, s is 10 / 1000
// × 2 = 0.02; the canvas is 500 units high and so covers 10 world units, the full view.
void Canvas::PlaceBefore(const Camera& camera, Vector2 pixels) {
  RectTransform* rt = gameObject()->rectTransform();
  const Transform& eye = *camera.transform();
  float d = std::clamp(planeDistance, camera.nearClipPlane, camera.farClipPlane);
  float viewHeight = camera.orthographic ? 2 * camera.orthographicSize
                                         : 2 * d * std::tan(camera.fieldOfView * 3.14159265358979f / 360.0f);
  float s = viewHeight / std::max(pixels.y, 1.0f) * scaleFactor_;
  Vector3 position = eye.position() + eye.rotation().Rotate({0, 0, d});
  // Set only what changed: every placement counts as a change of the UI.
  if (!(rt->localRotation() == eye.rotation())) rt->SetLocalRotation(eye.rotation());
  if (!(rt->localScale() == Vector3{s, s, s})) rt->SetLocalScale({s, s, s});
  if (!(rt->localPosition() == position)) rt->SetLocalPosition(position);
}

void Canvas::OnEnable() {
  if (UIFrame* frame = UIFrame::Current()) frame->AddCanvas(this);
  // The screen may be unchanged since the last layout, so the stored width is voided to make it
  // run again.
  laidWidth_ = -1;
  RectTransform::NoteChange();
}

void Canvas::OnDisable() {
  if (UIFrame* frame = UIFrame::Current()) frame->RemoveCanvas(this);
  RectTransform::NoteChange();
}

// A new parent can turn a root into a nested canvas or back.
void Canvas::OnTransformParentChanged() { laidWidth_ = -1; UIFrame::MarkCurrentStructure(); }

void CanvasScaler::OnEnable() { UIFrame::MarkCurrentStructure(); }
void CanvasScaler::OnDisable() { UIFrame::MarkCurrentStructure(); }

float CanvasScaler::ScaleFor(Vector2 screen) const {
  if (uiScaleMode != ScaleWithScreenSize) return scaleFactor > 0 ? scaleFactor : 1;
  // Sizes that are not positive, NaN included, give 1, which also keeps the logarithms below
  // finite.
  if (!(referenceResolution.x > 0 && referenceResolution.y > 0) || !(screen.x > 0 && screen.y > 0)) return 1;
  float kx = screen.x / referenceResolution.x, ky = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    // With ratios 2 and 3, Expand takes 2, so the canvas is at least the reference size on both
    // axes; Shrink takes 3, so it is at most that.
    case Expand: return std::min(kx, ky);
    case Shrink: return std::max(kx, ky);
    default: {
      float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
      // Blending logarithms treats doubling and halving as opposites: ratios 2 and 0.5 with match
      // 0.5 give 1, where a plain average would give 1.25.
      return std::exp2(std::log2(kx) * (1 - match) + std::log2(ky) * match);
    }
  }
}

}  // namespace engine
