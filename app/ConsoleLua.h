// The host's Lua state for the commands that run a script in a terminal: Lua errors go to stderr and
// set `failed`, print() goes to stdout line by line.
#pragma once

#include "startup/SLuaEntry.h"

namespace app {

// Starts the state; `failed` must outlive the commands' use of it.
redoubt::SLuaEntry* StartConsoleLua(bool& failed);

}  // namespace app
