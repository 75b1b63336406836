/*
 * Turns a road object's name and curve length into the ids and whole-number length of one directed
 * road item, and maps a position along that direction back to the curve.
 */
#include "map/GMapRoadItem.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/GameObject.h"

namespace redoubt {

int ParseNodeId(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars reads a leading '-' itself but no '+', hence the '+' stripped above; without this
  // check "+-5" would pass as -5.
  bool signedTwice = digits.size() != text.size() && !digits.empty() && digits.front() == '-';
  if (digits.empty() || signedTwice || error != std::errc() || end != digits.data() + digits.size())
    throw std::invalid_argument("'" + std::string(text) + "' is not a decimal node id");
  return value;
}

RoadEnds ParseRoadName(std::string_view name) {
  size_t first = name.find('_');
  if (first == std::string_view::npos)
    throw std::invalid_argument("road name '" + std::string(name) + "' has no second node id");
  std::string_view rest = name.substr(first + 1);
  // "4_9_2" gives 4 and 9; with no second "_" the find returns npos and substr keeps the whole
  // rest.
  return {ParseNodeId(name.substr(0, first)), ParseNodeId(rest.substr(0, rest.find('_')))};
}

int RoundLength(float length) {
  double rounded = std::nearbyint(static_cast<double>(length));  // the default mode: ties to even
  // Written as a negated range test so that NaN, which fails both comparisons, is rejected as
  // well; the cast below would be undefined for it.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
    throw std::invalid_argument("road length " + std::to_string(length) + " is not a usable number");
  return static_cast<int>(rounded);
}

GMapRoadItem::GMapRoadItem(RoadBezier& curve, bool forward)
    : length(RoundLength(curve.length)), bezier(&curve), dir(forward ? engine::Vector2{1, 0} : engine::Vector2{-1, 1}) {
  RoadEnds ends = ParseRoadName(curve.gameObject()->name());
  snode_ = forward ? ends.a : ends.b;
  enode_ = forward ? ends.b : ends.a;
}

engine::Vector3 GMapRoadItem::GetPos(float t) const {
  RoadBezier* curve = bezier.get();
  if (!curve) throw std::runtime_error("GMapRoadItem.GetPos: the road's curve was destroyed");
  // Backward, dir (-1, 1) makes this 1 - t, so t = 0.25 reads the curve at 0.75.
  return curve->GetPointAtTime(dir.y + dir.x * t);
}

}  // namespace redoubt
