// A signed-distance-field font asset: an SDF atlas and its glyph table. Texts ask it whether it
// covers their characters (CheckCouldSDF). Its own layout (preferred size and mesh generation) is not
// part of this build: CanGenerate() reads false, so every text takes the dynamic route until it is.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Texture2D.h"

namespace redoubt {

// Alignment 0..8 as the generator's anchors: upper-left, upper-centre, ..., lower-right.
struct SDFGenerateInfo {
  engine::Rect rect;
  int fontSize = 0;
  int anchor = 0;
  bool hWrap = false, vWrap = false;
  float lineSpace = 1;
  engine::Color top, bottom, outColor, shadowColor, strickColor;
  bool isOutLine = false, isShadow = false, isStrick = false, isUnderLine = false, itatic = false;
  float outLineSize = 0;
  engine::Vector2 shadowSize;
};

struct SDFCharInfo {
  int id = 0;  // UTF-16 code
  engine::Rect uv;  // negative x or y: not in the atlas
  engine::Rect vert;
  float advance = 0;
};

class SDFFont : public engine::Object {
  REDOUBT_CLASS(SDFFont, engine::Object)
 public:
  template <class D>
  static void Declare(D&) {}  // scripts only pass it around
  explicit SDFFont(std::string name = {}) : Object(std::move(name)) {}

  std::shared_ptr<engine::Texture2D> texture;
  float lineHeight = 0;
  int pointSize = 0;
  std::vector<SDFCharInfo> charInfos;

  // Whether every UTF-16 unit of the text has a glyph in the atlas (line breaks need none).
  bool CheckCouldSDF(std::string_view text);
  // Whether this build lays out SDF text; false: the SDF generator is a later piece.
  static constexpr bool CanGenerate() { return false; }

 private:
  std::unordered_map<int, SDFCharInfo> charMap_;
  size_t mapped_ = 0;  // charInfos entries in the map
};

}  // namespace redoubt
