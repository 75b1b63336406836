// One shared material of the kit: its cache key, the material, and one entry per acquisition (the
// acquiring objects' instance ids; an object may acquire more than once).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Material.h"

namespace redoubt {

struct GUIMaterialData {
  std::string id;
  std::shared_ptr<engine::Material> mat;
  std::vector<int> children;
};

}  // namespace redoubt
