/*
 * Keeps a name-ordered map from class name to class record for lookup and listing; it stores
 * pointers only, so a record must outlive its entry.
 */
#include "engine/ClassDecl.h"

#include <map>

namespace engine {
namespace {
// The transparent std::less<> lets Find search by string_view without building a std::string.
std::map<std::string, const ClassInfo*, std::less<>>& ClassInfos() {
  static std::map<std::string, const ClassInfo*, std::less<>> registry;
  return registry;
}
}  // namespace

void ClassRegistry::AddInfo(const ClassInfo& info) { ClassInfos()[std::string(info.name)] = &info; }

const ClassInfo* ClassRegistry::Find(std::string_view name) {
  auto it = ClassInfos().find(name);
  return it == ClassInfos().end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> ClassRegistry::All() {
  std::vector<const ClassInfo*> all;
  for (auto& [name, info] : ClassInfos()) all.push_back(info);
  return all;
}

}  // namespace engine
