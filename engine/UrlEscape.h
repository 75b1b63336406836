// Addresses. URL escaping as the engine's web module does it: UTF-8 bytes, letters, digits and "-_.~" kept,
// a space as "+", every other byte as "%" and two uppercase hex digits. Unescaping reverses it and
// leaves a malformed "%" sequence as it stands.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string EscapeURL(std::string_view text);
std::string UnEscapeURL(std::string_view text);
// Joins two parts of an address with exactly one "/" between them ("a/" + "/b", "a" + "b": "a/b").
std::string UrlPathCombine(std::string_view a, std::string_view b);

}  // namespace engine
