// A serialised sprite list: the sprites of one packed picture with its alpha texture, material and
// sorting data, and a lookup by sprite name built on first use. Frame loop only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Material.h"
#include "engine/SerializedAsset.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace redoubt {

class Atlas : public engine::SerializedAsset {
  REDOUBT_HOST_CLASS(Atlas, engine::SerializedAsset)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::sprites>("sprites");
    d.template field<&Self::alphaTex>("alphaTex");
    d.template field<&Self::tmpOrder>("tmpOrder");
    d.template field<&Self::LayerName>("LayerName");
    d.template field<&Self::Mat>("Mat");
    d.template method<&Self::GetSpriteByName>("GetSpriteByName");
  }

  std::vector<std::shared_ptr<engine::Sprite>> sprites;
  std::shared_ptr<engine::Texture2D> alphaTex;
  int32_t tmpOrder = 0;
  std::string LayerName;
  std::shared_ptr<engine::Material> Mat;

  // The first sprite of that name, or null.
  std::shared_ptr<engine::Sprite> GetSpriteByName(const std::string& name);

 private:
  std::unordered_map<std::string, std::shared_ptr<engine::Sprite>> map_;
  bool mapBuilt_ = false;
};

}  // namespace redoubt
