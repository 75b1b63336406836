/*
 * Forwards GPU work to one process-wide device and keeps a pool of temporary render targets. A
 * target is taken with GetTemporary, handed back with ReleaseTemporary and freed for good by
 * ClearTemporaryPool once nobody else holds it.
 */
#include "engine/RenderTexture.h"

#include <algorithm>
#include <vector>

#include "engine/Graphics.h"

namespace engine {
namespace {

GraphicsDevice*& InstalledDevice() {
  // A plain pointer that is not owned here: whoever installs a device keeps it alive and installs
  // null before destroying it.
  static GraphicsDevice* device = nullptr;
  return device;
}

struct PooledTarget {
  std::shared_ptr<RenderTexture> texture;
  bool inUse = false;
};

std::vector<PooledTarget>& Pool() {
  static std::vector<PooledTarget> pool;
  return pool;
}

}  // namespace

GraphicsDevice* GraphicsDevice::Current() { return InstalledDevice(); }
void GraphicsDevice::Install(GraphicsDevice* device) { InstalledDevice() = device; }

void Graphics::Blit(const RenderTexture* source, RenderTexture* destination, const Material* material, int pass) {
  if (auto* device = GraphicsDevice::Current()) device->Blit(source, destination, material, pass);
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Object("RenderTexture"),
      width_(std::clamp(width, 1, Texture2D::kMaxSide)),
      height_(std::clamp(height, 1, Texture2D::kMaxSide)),
      depth_(std::max(depth, 0)),
      format_(format) {}

bool RenderTexture::ReadPixels(Texture2D& into) const {
  auto* device = GraphicsDevice::Current();
  return device && device->ReadPixels(*this, into);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth) {
  for (auto& entry : Pool()) {
    const RenderTexture& t = *entry.texture;
    // Compares with the sizes the constructor would store, so a request for width 0 finds a pooled
    // target of width 1. Format is not compared because pooled targets all use the default one.
    if (!entry.inUse && t.width() == std::clamp(width, 1, Texture2D::kMaxSide) &&
        t.height() == std::clamp(height, 1, Texture2D::kMaxSide) && t.depth() == std::max(depth, 0)) {
      entry.inUse = true;
      return entry.texture;
    }
  }
  Pool().push_back({std::make_shared<RenderTexture>(width, height, depth), true});
  return Pool().back().texture;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  // The pool keeps its reference, so the target and its GPU copy survive for reuse. A texture that
  // is not from the pool matches nothing.
  for (auto& entry : Pool())
    if (entry.texture == texture) entry.inUse = false;
}

void RenderTexture::ClearTemporaryPool() {
  auto& pool = Pool();
  // Targets in use stay listed, so a later ReleaseTemporary still finds them.
  pool.erase(std::remove_if(pool.begin(), pool.end(), [](const PooledTarget& e) { return !e.inUse; }), pool.end());
}

}  // namespace engine
