/*
 * Loads the sprite-to-atlas table, turns its two parallel lists into a map and answers lookups
 * from it. Init has to run before GetAtlasName can find anything; until then, or after a failed
 * first load, every lookup gives none.
 */
#include "resources/AtlasRelative.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "resources/ContentTools.h"
#include "resources/Loader.h"
#include "startup/ExceptionHandler.h"

namespace redoubt {

const std::shared_ptr<AtlasRelative>& AtlasRelative::instance() { return engine::PerEngineInstance<AtlasRelative>::Get(); }
void AtlasRelative::SetInstance(std::shared_ptr<AtlasRelative> table) {
  engine::PerEngineInstance<AtlasRelative>::Set(std::move(table));
}

void AtlasRelative::Init() {
  RegisterResourceClasses();
  try {
    auto table = Loader::BlockLoadAsset<AtlasRelative>(kAssetName);
    if (!table) {
      SetInstance(nullptr);
      ExceptionHandler::HandleWorseException("Can not read atlas_relative, app can not run any more!");
      return;
    }
    // The map is filled before the table is published, so a lookup never meets a table without its
    // map. An exception up to this point leaves the current instance as it was.
    table->BuildMap();
    SetInstance(std::move(table));
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("atlas_relative: ") + e.what());  // boot goes on without the table
  }
}

void AtlasRelative::BuildMap() {
  map.clear();
  if (sprites.size() != atlasName.size())
    engine::Log::Error("atlas_relative lists " + std::to_string(sprites.size()) + " sprites but " +
                       std::to_string(atlasName.size()) + " atlas names; the extra entries are ignored");
  // Pairs go by position, so 3 sprites with 2 atlas names give 2 entries.
  const size_t n = std::min(sprites.size(), atlasName.size());
  for (size_t i = 0; i < n; ++i) {
    if (!map.emplace(sprites[i], atlasName[i]).second) engine::Log::Error(sprites[i] + " contains");
  }
}

std::optional<std::string> AtlasRelative::GetAtlasName(const std::string& name) {
  const auto& table = instance();
  if (!table) return std::nullopt;
  auto it = table->map.find(name);
  if (it == table->map.end()) return std::nullopt;
  return it->second;
}

}  // namespace redoubt
