#include "engine/SpriteAtlas.h"

#include <map>

#include "engine/Engine.h"

namespace engine {

SpriteAtlas::SpriteAtlas(std::string tag, std::vector<std::shared_ptr<Sprite>> sprites)
    : Object(tag), tag_(std::move(tag)), sprites_(std::move(sprites)) {}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(const std::string& name) const {
  for (auto& s : sprites_)
    if (s && s->name() == name) return s;
  return nullptr;
}

namespace {
// The engine's atlas requests: the handler and the atlases bound so far.
struct AtlasState {
  SpriteAtlasManager::Handler handler;
  std::map<std::string, std::weak_ptr<SpriteAtlas>, std::less<>> bound;
};
AtlasState& State() { return PerEngine<AtlasState>(); }
}  // namespace

void SpriteAtlasManager::SetAtlasRequested(Handler handler) { State().handler = std::move(handler); }
bool SpriteAtlasManager::HasHandler() { return static_cast<bool>(State().handler); }

std::shared_ptr<SpriteAtlas> SpriteAtlasManager::Bound(const std::string& tag) {
  auto& bound = State().bound;
  auto it = bound.find(tag);
  if (it == bound.end()) return nullptr;
  auto atlas = it->second.lock();
  if (!atlas || atlas->IsDestroyed()) {
    bound.erase(it);
    return nullptr;
  }
  return atlas;
}

bool SpriteAtlasManager::RequestAtlas(const std::string& tag, Bind action) {
  if (auto atlas = Bound(tag)) {
    if (action) action(atlas);
    return true;
  }
  Handler handler = State().handler;  // the handler may replace itself
  if (!handler) return false;
  // Every request reaches the handler (an earlier one may have failed); the host shares the loads.
  handler(tag, [tag, action = std::move(action)](std::shared_ptr<SpriteAtlas> atlas) {
    if (!atlas) return;
    BindAtlas(tag, atlas);
    if (action) action(std::move(atlas));
  });
  return true;
}

void SpriteAtlasManager::BindAtlas(const std::string& tag, std::shared_ptr<SpriteAtlas> atlas) {
  if (atlas) State().bound[tag] = atlas;
}

}  // namespace engine
