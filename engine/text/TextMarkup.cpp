/*
 * Turns marked-up text into a style index per UTF-16 unit plus a table of distinct styles. One
 * forward scan keeps the style in force and a stack of open tags, each remembering the style it
 * replaced, so closing a tag is a restore rather than a recomputation. Tag values go through the
 * size and colour parsers, whose failure makes the scan treat the opening bracket as ordinary
 * text.
 */
#include "engine/text/TextMarkup.h"

#include <algorithm>
#include <cstddef>

#include "engine/Hex.h"

namespace engine {

namespace {

struct NamedColor {
  std::u16string_view name;
  Color color;
};
// Matched exactly, so names are case-sensitive. "green" is the half-bright 0.502 and "lime" the
// full one.
constexpr NamedColor kNamedColors[] = {
    {u"aqua", {0, 1, 1, 1}},          {u"black", {0, 0, 0, 1}},
    {u"blue", {0, 0, 1, 1}},          {u"brown", {0.647f, 0.165f, 0.165f, 1}},
    {u"cyan", {0, 1, 1, 1}},          {u"darkblue", {0, 0, 0.627f, 1}},
    {u"fuchsia", {1, 0, 1, 1}},       {u"green", {0, 0.502f, 0, 1}},
    {u"grey", {0.502f, 0.502f, 0.502f, 1}}, {u"lightblue", {0.678f, 0.847f, 0.902f, 1}},
    {u"lime", {0, 1, 0, 1}},          {u"magenta", {1, 0, 1, 1}},
    {u"maroon", {0.502f, 0, 0, 1}},   {u"navy", {0, 0, 0.502f, 1}},
    {u"olive", {0.502f, 0.502f, 0, 1}}, {u"orange", {1, 0.647f, 0, 1}},
    {u"purple", {0.502f, 0, 0.502f, 1}}, {u"red", {1, 0, 0, 1}},
    {u"silver", {0.753f, 0.753f, 0.753f, 1}}, {u"teal", {0, 0.502f, 0.502f, 1}},
    {u"white", {1, 1, 1, 1}},         {u"yellow", {1, 1, 0, 1}},
};

enum class TagName { None, Bold, Italic, Size, Color };

TagName NameOf(std::u16string_view name) {
  if (name == u"b") return TagName::Bold;
  if (name == u"i") return TagName::Italic;
  if (name == u"size") return TagName::Size;
  if (name == u"color") return TagName::Color;
  return TagName::None;
}

// Accepts one to four decimal digits, so the result is 1 to 9999 and cannot overflow. Zero is
// refused because a span size of 0 means the text's own size. `out` is written only on success.
bool ParseSize(std::u16string_view value, int& out) {
  if (value.empty() || value.size() > 4) return false;
  int n = 0;
  for (char16_t c : value) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
  }
  if (n <= 0) return false;
  out = n;
  return true;
}

}  // namespace

bool ParseTagColor(std::u16string_view value, Color& out) {
  if (!value.empty() && value.front() == u'#') {
    if (value.size() != 7 && value.size() != 9) return false;
    float channel[4] = {0, 0, 0, 1};
    // Each step reads two digits after the '#', so i / 2 is the channel: in "#FF8000", i = 2 reads
    // "80", giving 128 / 255, about 0.502. With seven characters the loop ends before alpha, which
    // stays 1.
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
      const int hi = HexValue(value[i + 1]), lo = i + 2 < value.size() ? HexValue(value[i + 2]) : -1;
      if (hi < 0 || lo < 0) return false;
      channel[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channel[0], channel[1], channel[2], channel[3]};
    return true;
  }
  for (const auto& named : kNamedColors)
    if (named.name == value) {
      out = named.color;
      return true;
    }
  return false;
}

void TextMarkup::Parse(std::u16string_view units, bool richText) {
  unitStyle.assign(units.size(), 0);
  styles.assign(1, TextSpanStyle{});
  if (!richText) return;
  struct Open {
    TagName name;
    uint16_t outer;  // the style in force before the tag
  };
  std::vector<Open> open;  // small: texts nest a few tags at most
  uint16_t current = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] != u'<') {
      unitStyle[i] = current;
      continue;
    }
    // The nearest '>' ends the candidate. In "1 < 2 <b>" the body is " 2 <b", which is no tag, so
    // just the first '<' becomes text and the scan goes on to find <b>.
    const size_t close = units.find(u'>', i + 1);
    if (close == std::u16string_view::npos) {
      unitStyle[i] = current;
      continue;
    }
    std::u16string_view body = units.substr(i + 1, close - i - 1);
    bool isTag = false;
    if (!body.empty() && body.front() == u'/') {
      const TagName name = NameOf(body.substr(1));
      auto it = std::find_if(open.rbegin(), open.rend(), [&](const Open& o) { return o.name == name; });
      if (name != TagName::None && it != open.rend()) {
        current = it->outer;
        // The base of the next reverse iterator points at the matched entry itself, so it and
        // everything opened inside it go. After "<b><i>x</b>" the italic is closed too, and a
        // later </i> finds no match and is drawn as text.
        open.erase(std::next(it).base(), open.end());
        isTag = true;
      }
    } else {
      const size_t eq = body.find(u'=');
      const TagName name = NameOf(body.substr(0, eq));
      // A copy, so the fields set below are lost if the tag turns out malformed.
      TextSpanStyle style = styles[current];
      std::u16string_view value = eq == std::u16string_view::npos ? std::u16string_view{} : body.substr(eq + 1);
      if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      switch (name) {
        case TagName::Bold: isTag = eq == std::u16string_view::npos; style.bold = true; break;
        case TagName::Italic: isTag = eq == std::u16string_view::npos; style.italic = true; break;
        case TagName::Size: isTag = ParseSize(value, style.size); break;
        case TagName::Color: isTag = ParseTagColor(value, style.color); style.hasColor = true; break;
        case TagName::None: break;
      }
      // Keeps each style index below kTag, which marks tag units.
      if (isTag && styles.size() < kTag) {
        open.push_back({name, current});
        // Equal styles share an index. A redundant nested <b> still gets its own stack entry, so
        // each </b> pairs with one opening.
        auto found = std::find(styles.begin(), styles.end(), style);
        current = static_cast<uint16_t>(found - styles.begin());
        if (found == styles.end()) styles.push_back(style);
      } else {
        isTag = false;
      }
    }
    if (!isTag) {
      unitStyle[i] = current;
      continue;
    }
    std::fill(unitStyle.begin() + static_cast<std::ptrdiff_t>(i), unitStyle.begin() + static_cast<std::ptrdiff_t>(close) + 1, kTag);
    i = close;
  }
}

}  // namespace engine
