// The sprite-to-atlas table "atlas_relative": which sprite atlas holds each packed sprite, so that a
// sprite request loads its atlas's bundle. Loaded once at boot into the engine's slot; frame loop only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/SerializedAsset.h"

namespace redoubt {

class AtlasRelative : public engine::SerializedAsset {
  REDOUBT_HOST_CLASS(AtlasRelative, engine::SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::sprites>("sprites");
    d.template field<&Self::atlasName>("atlasName");
    d.template property<&Self::instance, &Self::SetInstance, engine::Announced>("instance");
    d.template function<&Self::Init>("Init");
    d.template function<&Self::GetAtlasName>("GetAtlasName");
  }

  static constexpr const char* kAssetName = "atlas_relative";

  std::vector<std::string> sprites;    // sprite names
  std::vector<std::string> atlasName;  // the atlas of each, position by position
  std::unordered_map<std::string, std::string> map;  // not stored: built by BuildMap

  // The running engine's table (null before Init and in a new engine).
  static const std::shared_ptr<AtlasRelative>& instance();
  static void SetInstance(std::shared_ptr<AtlasRelative> table);

  // Loads the table at boot; when it cannot be read the failure is reported and every sprite is
  // treated as belonging to no atlas.
  static void Init();
  // The atlas holding sprite `name`, or none.
  static std::optional<std::string> GetAtlasName(const std::string& name);

  // Fills `map`; a sprite listed twice is logged and keeps its first atlas.
  void BuildMap();
};

}  // namespace redoubt
