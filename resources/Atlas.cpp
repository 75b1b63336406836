#include "resources/Atlas.h"

namespace redoubt {

std::shared_ptr<engine::Sprite> Atlas::GetSpriteByName(const std::string& name) {
  if (!mapBuilt_) {
    for (const auto& s : sprites)
      if (s) map_.emplace(s->name(), s);  // emplace keeps the first of a name
    mapBuilt_ = true;
  }
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : it->second;
}

}  // namespace redoubt
