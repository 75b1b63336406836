// Rich-text tags as the engine's text understands them: <b>, <i>, <size=N>, <color=#RRGGBB[AA]> or
// <color=name>, each closed by </name>. A tag that is not one of these, or is malformed, is plain text.
// A closing tag closes the innermost open tag of its name; tags left open run to the end.
//
// The parse keeps every UTF-16 unit of the text: a unit is either part of a tag (it draws nothing) or
// text drawn in the style the open tags give it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct TextSpanStyle {
  bool bold = false, italic = false;
  int size = 0;          // 0: the text's own size
  bool hasColor = false;
  Color color;
  friend bool operator==(const TextSpanStyle&, const TextSpanStyle&) = default;
};

struct TextMarkup {
  // Per unit: the index into `styles`, or kTag for units of a tag.
  static constexpr uint16_t kTag = 0xFFFF;
  std::vector<uint16_t> unitStyle;
  std::vector<TextSpanStyle> styles;  // styles[0] is the plain style

  // Parses `units`; without rich text every unit is plain.
  void Parse(std::u16string_view units, bool richText);
  bool IsTag(size_t unit) const { return unitStyle[unit] == kTag; }
};

// A colour by the tag's value: "#RRGGBB", "#RRGGBBAA" or a name (red, blue, ...).
bool ParseTagColor(std::u16string_view value, Color& out);

}  // namespace engine
