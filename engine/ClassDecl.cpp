#include "engine/ClassDecl.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, const ClassInfo*, std::less<>>& Registry() {
  static std::map<std::string, const ClassInfo*, std::less<>> registry;
  return registry;
}
}  // namespace

void ClassRegistry::AddInfo(const ClassInfo& info) { Registry()[std::string(info.name)] = &info; }

const ClassInfo* ClassRegistry::Find(std::string_view name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> ClassRegistry::All() {
  std::vector<const ClassInfo*> all;
  for (auto& [name, info] : Registry()) all.push_back(info);
  return all;
}

}  // namespace engine
