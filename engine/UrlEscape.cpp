/*
 * Converts text to and from URL escapes byte by byte and joins address parts. The functions share
 * no state.
 */
#include "engine/UrlEscape.h"

#include "engine/Hex.h"

namespace engine {

std::string EscapeURL(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // A plain char may be signed; without the cast, bytes from 0x80 up could give a negative index
    // into the digit table.
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kUpperHexDigits[c >> 4];
      out += kUpperHexDigits[c & 15];
    }
  }
  return out;
}

// Works in one pass. A "%" lacking two hex digits after it, as in "50%" or "%4", is copied
// unchanged.
std::string UnEscapeURL(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() &&
               HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A. The index then skips both digits.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// An empty part counts as having no slash, so "" and "b" give "/b".
std::string UrlPathCombine(std::string_view a, std::string_view b) {
  bool aSlash = !a.empty() && a.back() == '/';
  bool bSlash = !b.empty() && b.front() == '/';
  if (aSlash && bSlash) return std::string(a.substr(0, a.size() - 1)).append(b);
  if (!aSlash && !bSlash) return std::string(a).append("/").append(b);
  return std::string(a).append(b);
}

}  // namespace engine
