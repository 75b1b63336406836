/*
 * Both functions decode the UTF-8 text before hashing it.
 */
#include "resources/GUtility.h"

#include "engine/Utf.h"
#include "resources/CryptographHelper.h"

namespace redoubt {

int32_t GUtility::HashString(std::string_view str) {
  uint32_t h = 2166136261u;
  // A unit is mixed in whole, not byte by byte; the unsigned product wraps at 32 bits.
  engine::ForEachUtf16Unit(str, [&](char16_t unit) { h = (h ^ unit) * 16777619u; });
  return static_cast<int32_t>(h & 0x7FFFFFFFu);
}

std::string GUtility::Md5Sum(std::string_view input) {
  std::string ascii;
  ascii.reserve(input.size());
  for (size_t pos = 0; pos < input.size();) {
    const char32_t cp = engine::DecodeUtf8(input, pos);
    // "é" is two UTF-8 bytes but one "?", so both texts share a digest.
    ascii.push_back(cp < 0x80 ? static_cast<char>(cp) : '?');
  }
  return CryptographHelper::Md5String(ascii);
}

}  // namespace redoubt
