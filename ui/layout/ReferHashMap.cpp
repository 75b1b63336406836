/*
 * Finds a typed constant by key, through an index from each key to its position in values.
 */
#include "ui/layout/ReferHashMap.h"

#include "engine/Log.h"

namespace redoubt {

std::optional<std::variant<int, std::string>> ReferHashMap::Get(const std::string& n) {
  // Built once and then kept, so the position is checked against the current size of values before
  // it is used.
  if (!cache_) {
    cache_.emplace();
    for (size_t i = 0; i < values.size(); ++i)
      if (!cache_->try_emplace(values[i].key, i).second)
        engine::Log::Error("Duplicate ReferHashMapKeyValue Key Error " + values[i].key);
  }
  if (auto it = cache_->find(n); it != cache_->end() && it->second < values.size()) {
    const ReferHashMapKeyValue& v = values[it->second];
    if (v.type == "int") return v.intValue;
    if (v.type == "string" || v.type == "float" || v.type == "bool") return v.stringValue;
  }
  engine::Log::Error("Cant Find ReferHashMapKeyValue Key Error " + n);
  return std::nullopt;
}

}  // namespace redoubt
