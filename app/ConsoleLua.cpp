/*
 * Starts the shared entry's Lua state before attaching the listeners to it. `failed` is cleared
 * once and afterwards only set, so one error marks the whole run.
 */
#include "app/ConsoleLua.h"

#include <cstdio>
#include <string_view>

namespace app {

redoubt::SLuaEntry* StartConsoleLua(bool& failed) {
  redoubt::SLuaEntry* entry = redoubt::SLuaEntry::instance();
  entry->StartState();
  failed = false;
  entry->lua->AddErrorListener([&failed](std::string_view error) {
    failed = true;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(error.size()), error.data());
  });
  entry->lua->AddPrintListener([](std::string_view line) {
    std::fprintf(stdout, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
  });
  return entry;
}

}  // namespace app
