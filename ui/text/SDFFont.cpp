/*
 * Checks a text against the glyph table through a map from character code to glyph.
 */
#include "ui/text/SDFFont.h"

#include "engine/Utf.h"

namespace redoubt {

bool SDFFont::CheckCouldSDF(std::string_view text) {
  if (mapped_ != charInfos.size()) {  // the table was (re)authored: build the map again
    charMap_.clear();
    for (const SDFCharInfo& c : charInfos) charMap_[c.id] = c;
    mapped_ = charInfos.size();
  }
  bool all = true;
  engine::ForEachUtf16Unit(text, [&](char16_t u) {
    // The walk cannot be stopped from inside the callback, so units after the first failure are
    // skipped.
    if (!all || u == u'\n' || u == u'\r') return;
    auto it = charMap_.find(u);
    all = it != charMap_.end() && it->second.uv.x >= 0 && it->second.uv.y >= 0;
  });
  return all;
}

}  // namespace redoubt
