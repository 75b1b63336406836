// One class list per folder.
//
// Each folder names its declared classes once, in its <Folder>Classes.cpp:
//
//   const engine::ClassList& NetClasses() {
//     static const engine::ClassList list = bind::ClassListOf<Packet, SLuaBreakPoint, WarNet>("net", {DeclareNetEventType()});
//     return list;
//   }
//
// and everything else is derived from the declarations: every class is registered by name
// (ClassRegistry), every Object-derived class is authored (templates and serialised assets may name
// it), and every class not declared host-only is exported to each Lua state, with the list's
// enumerations. Installing a list (ClassLists::Install) is idempotent; start-up installs every folder's
// list before the first template, asset or Lua state is made. Lookups are safe from loading workers.
#pragma once

#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/AuthoredValues.h"
#include "engine/ClassDecl.h"

struct lua_State;

namespace engine {

struct ClassList {
  using LuaExport = void (*)(lua_State*);
  struct Entry {
    const ClassInfo* info = nullptr;
    const AuthoredClass* authored = nullptr;  // Object-derived classes
    LuaExport lua = nullptr;                  // null for host-only classes (or lists made without the binding)
  };
  std::string_view folder;
  std::vector<Entry> classes;
  std::vector<EnumInfo> enums;
};

class ClassLists {
 public:
  // Registers and authors the list's classes; the Lua server exports every installed list. The list
  // must outlive the process (a function-local static).
  static void Install(const ClassList& list);
  static std::vector<const ClassList*> Installed();  // in the order installed
};

// Without the Lua binding (engine-level tools and tests); bind::ClassListOf adds the exporters.
struct NoLuaExport {
  template <class T>
  static constexpr ClassList::LuaExport Of() { return nullptr; }
};

template <class Lua, class... T>
ClassList MakeClassList(std::string_view folder, std::vector<EnumInfo> enums = {}) {
  ClassList list{folder, {}, std::move(enums)};
  auto add = [&list]<class C>(C*) {
    ClassList::Entry e;
    e.info = &ClassOf<C>();
    if constexpr (std::is_base_of_v<Object, C>) e.authored = &AuthoredClasses::RecordOf<C>();
    if constexpr (C::kScriptVisible) e.lua = Lua::template Of<C>();
    list.classes.push_back(e);
  };
  (add(static_cast<T*>(nullptr)), ...);
  return list;
}

// A list of classes local to one program or test, installed at once (repeated calls do nothing).
template <class Lua, class... T>
void InstallClassesWith() {
  static const ClassList list = MakeClassList<Lua, T...>("local");
  ClassLists::Install(list);
}
template <class... T>
void InstallClasses() { InstallClassesWith<NoLuaExport, T...>(); }

}  // namespace engine
