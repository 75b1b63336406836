/*
 * Turns the manifest's index lists into lists of bundle names once, so that GetDepends is a single
 * hash lookup returning a pointer into this object's own table.
 */
#include "resources/ABDependManager.h"

#include "resources/AppConfig.h"
#include "resources/FormatError.h"
#include "resources/QuobeALG.h"
#include "startup/ExceptionHandler.h"

namespace redoubt {

ABDependManager::ABDependManager(const AppConfigABDepends& depends) : abs(depends.abs), md5(depends.md5) {
  info.resize(abs.size());
  for (size_t i = 0; i < abs.size(); ++i) {
    indexMap.emplace(abs[i], i);
    // A bundle without an info entry keeps the empty list that resize gave it, so info stays
    // parallel to abs and GetDepends can index it unchecked.
    if (i >= depends.info.size()) continue;
    for (int32_t d : depends.info[i].depend)
      if (d >= 0 && static_cast<size_t>(d) < abs.size()) info[i].push_back(abs[static_cast<size_t>(d)]);
  }
}

const std::vector<std::string>* ABDependManager::GetDepends(const std::string& name) const {
  auto it = indexMap.find(name);
  if (it != indexMap.end()) return &info[it->second];
  std::string logical;
  try {
    const auto dot = name.rfind('.');
    logical = QuobeALG::DecodeHexString(name.substr(0, dot));
  } catch (const FormatError&) {
    logical = name;  // not a hex name at all
  }
  ExceptionHandler::HandleImpossible(name + " not found in the ab filelist,the asset name is " + logical);
  return nullptr;
}

}  // namespace redoubt
