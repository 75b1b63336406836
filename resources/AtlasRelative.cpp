#include "resources/AtlasRelative.h"

#include <algorithm>

#include "engine/Log.h"
#include "resources/ContentTools.h"
#include "resources/Loader.h"
#include "startup/ExceptionHandler.h"

namespace redoubt {

std::shared_ptr<AtlasRelative> AtlasRelative::instance;

void AtlasRelative::Init() {
  RegisterResourceClasses();
  try {
    auto table = Loader::BlockLoadAsset<AtlasRelative>(kAssetName);
    if (!table) {
      instance = nullptr;
      ExceptionHandler::HandleWorseException("Can not read atlas_relative, app can not run any more!");
      return;
    }
    table->BuildMap();
    instance = std::move(table);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("atlas_relative: ") + e.what());  // boot goes on without the table
  }
}

void AtlasRelative::BuildMap() {
  map.clear();
  if (sprites.size() != atlasName.size())
    engine::Log::Error("atlas_relative lists " + std::to_string(sprites.size()) + " sprites but " +
                       std::to_string(atlasName.size()) + " atlas names; the extra entries are ignored");
  const size_t n = std::min(sprites.size(), atlasName.size());
  for (size_t i = 0; i < n; ++i) {
    if (!map.emplace(sprites[i], atlasName[i]).second) engine::Log::Error(sprites[i] + " contains");
  }
}

std::optional<std::string> AtlasRelative::GetAtlasName(const std::string& name) {
  if (!instance) return std::nullopt;
  auto it = instance->map.find(name);
  if (it == instance->map.end()) return std::nullopt;
  return it->second;
}

}  // namespace redoubt
