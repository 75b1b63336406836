// One shared material of the kit: its cache key, the material, and one entry per acquisition (the
// acquiring objects' instance ids; an object may acquire more than once).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Material.h"

namespace redoubt {

// The inputs a shared material is keyed by: instance ids (0 for none), the grey mode and SDF.
struct MaterialKey {
  int alphaTex = 0, mask = 0, mainTex = 0, gray = -1;
  bool isSDF = false;
  int selfMask = 0;
  friend bool operator==(const MaterialKey&, const MaterialKey&) = default;
};

struct GUIMaterialData {
  std::string id;       // the key as text: "alpha_mask_main_gray_True|False_self"
  MaterialKey key;      // the same, as the cache looks it up
  std::shared_ptr<engine::Material> mat;
  std::vector<int> children;
  // Whether the cache of the engine numbered engineSerial still holds it (a release of anything else
  // is ignored).
  bool managed = false;
  uint64_t engineSerial = 0;
};

}  // namespace redoubt
