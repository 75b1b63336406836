// A folder's class list with the Lua exporters (see engine/ClassList.h): include it only in the
// folder's <Folder>Classes.cpp, which instantiates the binding of every class it names.
#pragma once

#include "bind/Class.h"
#include "engine/ClassList.h"

namespace bind {

struct LuaExporter {
  template <class T>
  static constexpr engine::ClassList::LuaExport Of() { return &ExportClass<T>; }
};

template <class... T>
engine::ClassList ClassListOf(std::string_view folder, std::vector<engine::EnumInfo> enums = {}) {
  return engine::MakeClassList<LuaExporter, T...>(folder, std::move(enums));
}

// Classes local to one program or test, registered, authored and exported to every later Lua state.
template <class... T>
void InstallClasses() { engine::InstallClassesWith<LuaExporter, T...>(); }

// Exports every installed list into L: its script-visible classes (bases first), then its enumerations.
void ExportInstalledLists(lua_State* L);

}  // namespace bind
