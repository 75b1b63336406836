// Line-break opportunities by the Unicode line breaking algorithm (UAX #14, libunibreak): words of
// Latin text stay whole, CJK text may break between any two characters except before closing and
// after opening punctuation ("，" never starts a line, "「" never ends one).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

enum class BreakAfter : uint8_t { Must = 0, Allow = 1, No = 2, Inside = 3 };

// One entry per UTF-16 unit: whether a line may (or must) end after it. `Inside` marks the first unit
// of a surrogate pair. The last unit always reads `Must`.
void FindLineBreaks(std::u16string_view units, std::vector<BreakAfter>& out);

}  // namespace engine
