// The bundle dependency table, built once from a manifest's bundle lists: for each bundle file name
// the names of every bundle it needs, itself included, in manifest order. Frame loop only.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ClassDecl.h"

namespace redoubt {

class AppConfigABDepends;

class ABDependManager {
  REDOUBT_HOST_PLAIN_CLASS(ABDependManager)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template method<&Self::Contains>("Contains");
  }

  ABDependManager() = default;
  // From a checked manifest (every `depend` index inside `abs`); indices outside are skipped.
  explicit ABDependManager(const AppConfigABDepends& depends);

  bool Contains(const std::string& name) const { return indexMap.count(name) > 0; }
  // The bundle's full dependency list; null, reported as a broken invariant, for an unknown name.
  const std::vector<std::string>* GetDepends(const std::string& name) const;

  std::vector<std::string> abs;
  std::vector<std::string> md5;  // kept from the manifest, not consulted
  std::unordered_map<std::string, size_t> indexMap;
  std::vector<std::vector<std::string>> info;
};

}  // namespace redoubt
