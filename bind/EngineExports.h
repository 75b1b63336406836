// The engine's types as scripts see them (every server registers them first).
#pragma once

struct lua_State;

namespace bind {

void ExportEngine(lua_State* L);

}  // namespace bind
