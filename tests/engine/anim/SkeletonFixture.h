// A two-bone skeleton for the skeletal runtime's tests: a root and an arm 10 units along it, turned
// 90°, holding a 4 × 2 "hand" region; animations that turn the root, slide the arm, hide the hand and
// fade its slot; skins "default", "red" and "hat".
#pragma once

#include <memory>

#include "engine/SpriteAtlas.h"
#include "engine/Texture2D.h"
#include "engine/anim/SkeletonData.h"

namespace skeltest {

inline constexpr const char* kTwoBones = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "rotation": 90}
  ],
  "slots": [
    {"name": "hand", "bone": "arm", "attachment": "hand"},
    {"name": "hat", "bone": "root"}
  ],
  "skins": {
    "default": {"hand": {"hand": {"sprite": "hand", "width": 4, "height": 2}}},
    "red": {"hand": {"hand": {"sprite": "hand", "width": 4, "height": 2, "color": "ff0000ff"}}},
    "hat": {"hat": {"cap": {"sprite": "cap", "y": 3}}}
  },
  "animations": {
    "wave": {
      "bones": {
        "root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]},
        "arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 2, "x": 0, "y": 5}]}
      },
      "slots": {
        "hand": {"attachment": [{"time": 0, "name": "hand"}, {"time": 1, "name": null}],
                 "color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "000000ff"}]}
      }
    },
    "grow": {"bones": {"arm": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 3, "y": 2}]}}}
  }
})";

inline std::shared_ptr<engine::SpriteAtlas> MakeAtlas() {
  auto texture = engine::Texture2D::Create(64, 32);
  auto hand = engine::Sprite::Create(texture, {0, 0, 16, 8}, {8, 4});
  hand->SetName("hand");
  auto cap = engine::Sprite::Create(texture, {16, 0, 8, 8}, {4, 4});
  cap->SetName("cap");
  return std::make_shared<engine::SpriteAtlas>("parts", std::vector<std::shared_ptr<engine::Sprite>>{hand, cap});
}

inline std::shared_ptr<engine::SkeletonData> TwoBones() { return engine::SkeletonData::Parse(kTwoBones, MakeAtlas()); }

}  // namespace skeltest
