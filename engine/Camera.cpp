/*
 * Tracks enabled cameras, converts points between world, viewport and screen, and runs the
 * callbacks around rendering. The conversions share pixelRect for the area covered and
 * HalfExtentAt for the size of the view at a distance, so a change to either shifts them all.
 * Camera space looks along +z, and the z of a converted point is its distance along that axis. The
 * enabled list is filled by OnEnable, emptied by OnDisable and read by main and allCameras.
 */
#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Weak.h"

namespace engine {
namespace {

// Weak handles, in the order of enabling. No lock guards the list, so its users must not overlap
// on different threads.
std::vector<Weak<Camera>>& Enabled() {
  static std::vector<Weak<Camera>> cameras;
  return cameras;
}

}  // namespace

// The id counter is shared with the post-process steps, so an id is unique across both lists.
int Camera::AddAfterRender(AfterRender hook) {
  afterRender_.push_back({nextHookId_, std::move(hook)});
  return nextHookId_++;
}

void Camera::RemoveAfterRender(int id) {
  std::erase_if(afterRender_, [id](const auto& h) { return h.id == id; });
}

int Camera::AddPostProcess(PostProcess step) {
  postProcess_.push_back({nextHookId_, std::move(step)});
  return nextHookId_++;
}

void Camera::RemovePostProcess(int id) {
  std::erase_if(postProcess_, [id](const auto& h) { return h.id == id; });
}

void Camera::NotifyRendered() {
  // A hook may add or remove hooks: run over a copy, skipping the ones removed meanwhile.
  auto hooks = afterRender_;
  // A hook may destroy this camera, so the handle is tested before afterRender_ is touched again.
  // Hooks added during the run wait for the next one.
  Weak<Camera> self(this);
  for (auto& hook : hooks) {
    if (!self) return;
    if (std::any_of(afterRender_.begin(), afterRender_.end(), [&](const auto& h) { return h.id == hook.id; }))
      hook.fn(*this);
  }
}

void Camera::RunPostProcess(const RenderTexture& source, RenderTexture* destination) {
  // Steps chain through temporary targets; the last one writes the destination.
  const RenderTexture* in = &source;
  std::shared_ptr<RenderTexture> held;
  // Unlike the hooks above, a step removed during the run still executes, since only the copy is
  // consulted. With no steps the destination is left untouched.
  auto steps = postProcess_;
  for (size_t i = 0; i < steps.size(); ++i) {
    bool last = i + 1 == steps.size();
    std::shared_ptr<RenderTexture> out = last ? nullptr : RenderTexture::GetTemporary(source.width(), source.height(), 0);
    steps[i].fn(*in, last ? destination : out.get());
    // The previous target can go back only now that this step has read it. Three steps run source
    // to A, A to B, release A, B to destination, release B.
    if (held) RenderTexture::ReleaseTemporary(held);
    held = out;
    in = out.get();
  }
}

std::vector<Camera*> Camera::allCameras() {
  auto& enabled = Enabled();
  std::erase_if(enabled, [](const Weak<Camera>& c) { return !c; });
  std::vector<Camera*> out;
  for (auto& c : enabled) out.push_back(c.get());
  // The lowest depth comes first; the stable sort keeps equal depths in enabling order.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
  return out;
}

Rect Camera::pixelRect() const {
  float w = static_cast<float>(target_ ? target_->width() : Screen::width());
  float h = static_cast<float>(target_ ? target_->height() : Screen::height());
  // rect_ is a fraction of the target: x 0.5, width 0.5 on a 1920 wide screen gives 960 and 960.
  return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

float Camera::aspect() const {
  Rect r = pixelRect();
  return r.height > 0 ? r.width / r.height : 1;
}

Vector2 Camera::HalfExtentAt(float distance) const {
  // Dividing by 360 both halves the full vertical angle and converts degrees to radians: 60
  // degrees at distance 10 gives 10 * tan(30°), about 5.77. Orthographic views ignore the
  // distance.
  float half = orthographic ? orthographicSize : distance * std::tan(fieldOfView * 3.14159265358979f / 360.0f);
  return {half * aspect(), half};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Transform& t = *transform();
  Vector3 c = t.rotation().Inverse().Rotate(world - t.position());
  Vector2 half = HalfExtentAt(c.z);
  // In perspective the extent is zero at the camera's own plane; the centre is returned instead of
  // dividing by zero.
  if (half.x == 0 || half.y == 0) return {0.5f, 0.5f, c.z};
  // With half.x 10, a point 5 to the right lands at 0.5 + 5 / 10 / 2 = 0.75.
  return {0.5f + c.x / half.x / 2, 0.5f + c.y / half.y / 2, c.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector3 v = WorldToViewportPoint(world);
  Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

// Inverts WorldToScreenPoint; screen.z is the distance from the camera. An empty rectangle maps to
// the centre line.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Rect r = pixelRect();
  Vector2 ndc{r.width > 0 ? (screen.x - r.x) / r.width * 2 - 1 : 0, r.height > 0 ? (screen.y - r.y) / r.height * 2 - 1 : 0};
  Vector2 half = HalfExtentAt(screen.z);
  const Transform& t = *transform();
  return t.position() + t.rotation().Rotate({ndc.x * half.x, ndc.y * half.y, screen.z});
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
  Vector3 near = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
  if (orthographic) return {near, transform()->rotation().Rotate({0, 0, 1})};
  // Perspective needs nearClipPlane above 0, or the two points coincide and give no direction.
  return {near, (near - transform()->position()).normalized()};
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform& t = *transform();
  // Unit scale keeps the object's own scale out of the view, as WorldToViewportPoint does.
  Matrix4x4 toWorld = Matrix4x4::TRS(t.position(), t.rotation(), {1, 1, 1}), out;
  toWorld.InverseAffine(out);  // a rotation and a translation: never singular
  return out;
}

Matrix4x4 Camera::projectionMatrix() const {
  // Column-major. Perspective: x and y over the half extent at the point's distance, w = distance.
  float n = nearClipPlane, f = farClipPlane, a = aspect();
  Matrix4x4 p;
  float depth = f > n ? f - n : 1;
  if (orthographic) {
    float half = orthographicSize > 0 ? orthographicSize : 1;
    float v[16] = {1 / (half * a), 0, 0, 0, 0, 1 / half, 0, 0, 0, 0, 2 / depth, 0, 0, 0, -(f + n) / depth, 1};
    std::copy(v, v + 16, p.m);
  } else {
    float k = 1 / std::tan(fieldOfView * 3.14159265358979f / 360.0f);
    // Depth maps near to -1 and far to 1 after the division by w. With n = 1 and f = 3, z = 3
    // gives 2 * 3 - 3 = 3, over w = 3 is 1.
    float v[16] = {k / a, 0, 0, 0, 0, k, 0, 0, 0, 0, (f + n) / depth, 1, 0, 0, -2 * f * n / depth, 0};
    std::copy(v, v + 16, p.m);
  }
  return p;
}

// Prefers the name "Main Camera", then the earliest enabled; null when none is enabled.
Camera* Camera::main() {
  Camera* first = nullptr;
  for (const Weak<Camera>& c : Enabled()) {
    if (!c) continue;
    if (c->gameObject()->name() == "Main Camera") return c.get();
    if (!first) first = c.get();
  }
  return first;
}

void Camera::OnEnable() { Enabled().emplace_back(this); }

void Camera::OnDisable() {
  std::erase_if(Enabled(), [this](const Weak<Camera>& c) { return !c || c.get() == this; });
}

}  // namespace engine
