#include "engine/Camera.h"

#include <algorithm>

#include "engine/Weak.h"

namespace engine {
namespace {

std::vector<Weak<Camera>>& Enabled() {
  static std::vector<Weak<Camera>> cameras;
  return cameras;
}

}  // namespace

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
  auto steps = postProcess_;
  for (size_t i = 0; i < steps.size(); ++i) {
    bool last = i + 1 == steps.size();
    std::shared_ptr<RenderTexture> out = last ? nullptr : RenderTexture::GetTemporary(source.width(), source.height(), 0);
    steps[i].fn(*in, last ? destination : out.get());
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
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
  return out;
}

void Camera::OnEnable() { Enabled().emplace_back(this); }

void Camera::OnDisable() {
  std::erase_if(Enabled(), [this](const Weak<Camera>& c) { return !c || c.get() == this; });
}

}  // namespace engine
