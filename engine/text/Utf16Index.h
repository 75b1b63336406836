// The kit counts text positions in UTF-16 units while the host holds text as UTF-8. These convert
// positions between the two without ever cutting a UTF-8 sequence or a surrogate pair: a unit
// position inside a pair (its second unit) rounds down to the pair's start.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Utf.h"

namespace engine {

// The byte offset where the code point holding UTF-16 unit `unit` starts; the text's size when
// `unit` is at or past the end.
inline size_t Utf8OffsetOfUnit(std::string_view text, size_t unit) {
  size_t units = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const size_t width = DecodeUtf8(text, pos) >= 0x10000 ? 2 : 1;
    if (units + width > unit) return start;
    units += width;
  }
  return text.size();
}

// The UTF-16 unit position of a byte offset (an offset inside a sequence counts as its start).
inline size_t UnitOfUtf8Offset(std::string_view text, size_t offset) {
  size_t units = 0;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = DecodeUtf8(text, pos);
    if (pos > offset) return units;
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

// The UTF-16 units [start, start + count) of a UTF-8 text, as UTF-8; both ends round down to the start
// of their code point, so a half pair is never included.
inline std::string Utf16Substring(std::string_view text, size_t start, size_t count) {
  const size_t from = Utf8OffsetOfUnit(text, start);
  const size_t to = Utf8OffsetOfUnit(text, start + count);
  return std::string(text.substr(from, to > from ? to - from : 0));
}

}  // namespace engine
