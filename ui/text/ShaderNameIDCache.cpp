/*
 * Remembers the property id of each shader name, in a separate table for each engine.
 */
#include "ui/text/ShaderNameIDCache.h"

#include <string>
#include <unordered_map>

#include "engine/Material.h"
#include "engine/Engine.h"

namespace redoubt {
namespace {
struct NameHash {
  using is_transparent = void;
  // Hashing a string_view lets a cached name be found without building a std::string; only a new
  // name is copied.
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct IdCache {
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> ids;
};
}  // namespace

int ShaderNameIDCache::GetID(std::string_view name) {
  auto& ids = engine::PerEngine<IdCache>().ids;
  if (auto it = ids.find(name); it != ids.end()) return it->second;
  int id = engine::Shader::PropertyToID(name);
  ids.emplace(std::string(name), id);
  return id;
}

}  // namespace redoubt
