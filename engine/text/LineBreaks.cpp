/*
 * Classifies the units through libunibreak, which is initialised once, even with several threads
 * calling.
 */
#include "engine/text/LineBreaks.h"

#include <linebreak.h>

#include <mutex>

namespace engine {

void FindLineBreaks(std::u16string_view units, std::vector<BreakAfter>& out) {
  static std::once_flag init;
  std::call_once(init, init_linebreak);
  out.resize(units.size());
  if (units.empty()) return;
  // The library writes its char codes straight into `out`, so BreakAfter must stay one byte wide.
  static_assert(sizeof(utf16_t) == sizeof(char16_t) && sizeof(BreakAfter) == sizeof(char));
  set_linebreaks_utf16(reinterpret_cast<const utf16_t*>(units.data()), units.size(), nullptr,
                       reinterpret_cast<char*>(out.data()));
}

}  // namespace engine
