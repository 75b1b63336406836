// What scripts see of an exported class, read back from a live Lua state: each member the class
// itself adds (inherited ones belong to its base), with its kind as scripts meet it — "method",
// "function" (on the type table), "property", "readonly property", "writeonly property" and the same
// three with "static " in front. Fields are properties to scripts. For tests and tools.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

struct lua_State;

namespace bind {

// Member name to kind; nothing when no class of that name is exported into L.
std::optional<std::map<std::string, std::string>> ScriptMembers(lua_State* L, std::string_view className);

}  // namespace bind
