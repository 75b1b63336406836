/*
 * Converts names to hex digits by UTF-16 unit and back by digit pair, without keeping any mark of
 * how wide a unit was.
 */
#include "resources/QuobeALG.h"

#include "engine/Hex.h"
#include "engine/Utf.h"
#include "resources/FormatError.h"

namespace redoubt {
namespace {
using engine::HexValue;
using engine::kHexDigits;
}  // namespace

std::string QuobeALG::EncodeHexString(std::string_view text) {
  std::string hex;
  hex.reserve(text.size() * 2);
  engine::ForEachUtf16Unit(text, [&](char16_t unit) {
    // The upper digits are written only when needed: U+0041 gives "41", U+0123 gives "123" and
    // U+4E2D gives "4e2d".
    if (unit > 0xFFF) hex.push_back(kHexDigits[unit >> 12]);
    if (unit > 0xFF) hex.push_back(kHexDigits[(unit >> 8) & 0xF]);
    hex.push_back(kHexDigits[(unit >> 4) & 0xF]);
    hex.push_back(kHexDigits[unit & 0xF]);
  });
  return hex;
}

std::string QuobeALG::DecodeHexString(std::string_view hex) {
  if (hex.size() % 2 != 0)
    throw FormatError("hex name has an odd number of digits (" + std::to_string(hex.size()) + ")");
  std::string text;
  text.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0)
      throw FormatError("hex name has a character that is not a hex digit at position " + std::to_string(high < 0 ? i : i + 1));
    // Each pair is a code point, not a raw byte: "e9" becomes U+00E9, which takes two bytes in
    // UTF-8.
    engine::AppendUtf8(text, static_cast<char32_t>(high * 16 + low));
  }
  return text;
}

}  // namespace redoubt
