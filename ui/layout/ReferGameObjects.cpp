/*
 * Resolves part names to objects through a name index, and holds the values scripts store beside
 * them.
 */
#include "ui/layout/ReferGameObjects.h"

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace redoubt {

const ReferGameObjects::Index& ReferGameObjects::Lookup() const {
  if (indexedNames_ != names.size()) {
    index_.clear();
    // try_emplace keeps the first position of a repeated name: "a", "b", "a" leaves a at 0.
    for (size_t i = 0; i < names.size(); ++i) index_.try_emplace(names[i], i);
    indexedNames_ = names.size();
  }
  return index_;
}

engine::Object* ReferGameObjects::Get(std::string_view n) const {
  const Index& index = Lookup();
  auto it = index.find(n);
  // A name without a matching entry in monos counts as missing.
  if (it == index.end() || it->second >= monos.size()) {
    engine::Log::Warning(gameObject()->name() + "ReferGameObjects : not found the key [" + std::string(n) + "]");
    return nullptr;
  }
  return monos[it->second].get();
}

bool ReferGameObjects::HasKey(std::string_view key) const { return Lookup().count(key) > 0; }

bind::LuaValue ReferGameObjects::GetCache(const std::string& k) const {
  auto it = cache.find(k);
  return it == cache.end() ? bind::LuaValue{} : it->second;
}

void ReferGameObjects::Destroy() {
  // Scripts may call this before OnDestroy does, so the second call must do nothing.
  if (isDestroyed) return;
  isDestroyed = true;
  monos.clear();
}

}  // namespace redoubt
