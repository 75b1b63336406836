// The Lua surface: every class and member scripts are written against, with its kind, checked against
// a live Lua state with every folder's class list. The rows are in tests/lua_surface.txt; a class
// there must show exactly its rows (nothing host-only leaks out), a class marked hidden must not be
// visible at all, and an enumeration is a table of exactly its named numbers. Every class of the
// start-up, resources, network and platform folders is listed, so nothing there reaches scripts
// unrecorded.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bind/Lua.h"
#include "bind/LuaServer.h"
#include "bind/Surface.h"
#include "engine/ClassList.h"
#include "startup/BootScene.h"
#include "tests/testkit/TestKit.h"

namespace {

struct Surface {
  std::map<std::string, std::map<std::string, std::string>> classes;  // class -> member -> kind
  std::map<std::string, int> hidden;                                  // class -> line
  std::map<std::string, int> enums;                                   // enumeration -> line
  std::map<std::string, std::map<std::string, long long>> enumValues; // enumeration -> name -> value
  std::map<std::string, int> lineOf;                                  // "class member" -> line
};

Surface ReadSurface() {
  Surface s;
  std::ifstream in(testkit::SourceDir() / "tests" / "lua_surface.txt");
  EXPECT_TRUE(in) << "tests/lua_surface.txt is missing";
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string cls, member, kind, word;
    if (!(fields >> cls)) continue;
    fields >> member;
    while (fields >> word) kind += (kind.empty() ? "" : " ") + word;
    if (member == "-" && kind.starts_with("enum")) {
      // `Name - enum A=0 B=1`: the values, when given, are the whole table.
      s.enums[cls] = number;
      std::istringstream values(kind.substr(4));
      while (values >> word) {
        auto eq = word.find('=');
        EXPECT_NE(eq, std::string::npos) << "tests/lua_surface.txt:" << number << ": expected Name=value, not " << word;
        if (eq != std::string::npos) s.enumValues[cls][word.substr(0, eq)] = std::stoll(word.substr(eq + 1));
      }
    } else if (member == "-" && kind == "hidden") {
      s.hidden[cls] = number;
    } else if (member == "-" && kind == "class") {
      s.classes[cls];
    } else {
      EXPECT_FALSE(member.empty() || kind.empty()) << "tests/lua_surface.txt:" << number << ": expected 'Class member kind'";
      EXPECT_FALSE(s.classes[cls].count(member)) << "tests/lua_surface.txt:" << number << ": " << cls << "." << member << " twice";
      s.classes[cls][member] = kind;
      s.lineOf[cls + " " + member] = number;
    }
  }
  return s;
}

TEST(LuaSurface, EveryListedMemberIsThereWithItsKindAndNothingElse) {
  testkit::TestEngine test;
  redoubt::InstallGame();
  bind::LuaServer lua;
  lua.Init();
  const Surface surface = ReadSurface();
  ASSERT_FALSE(surface.classes.empty());
  for (const auto& [cls, rows] : surface.classes) {
    auto live = bind::ScriptMembers(lua.state(), cls);
    if (!live) {
      ADD_FAILURE() << cls << " is not visible to scripts";
      continue;
    }
    for (const auto& [member, kind] : rows) {
      auto it = live->find(member);
      if (it == live->end())
        ADD_FAILURE() << "tests/lua_surface.txt:" << surface.lineOf.at(cls + " " + member) << ": " << cls << "." << member
                      << " (" << kind << ") is missing";
      else
        EXPECT_EQ(it->second, kind) << "tests/lua_surface.txt:" << surface.lineOf.at(cls + " " + member) << ": " << cls
                                    << "." << member;
    }
    for (const auto& [member, kind] : *live)
      EXPECT_TRUE(rows.count(member)) << cls << "." << member << " is visible but not in the surface; if scripts may use it, add\n"
                                      << cls << "  " << member << "  " << kind;
  }
  lua_State* L = lua.state();
  for (const auto& [name, line] : surface.enums) {
    ASSERT_TRUE(lua.RunString("surface_enum = " + name, "surface"));
    lua_getglobal(L, "surface_enum");
    EXPECT_TRUE(lua_istable(L, -1) && !bind::ScriptMembers(L, name)) << "tests/lua_surface.txt:" << line << ": " << name
                                                                       << " is not an enumeration table";
    if (auto it = surface.enumValues.find(name); it != surface.enumValues.end() && lua_istable(L, -1)) {
      std::map<std::string, long long> live;
      lua_pushnil(L);
      while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
          live[lua_tostring(L, -2)] = static_cast<long long>(lua_tonumber(L, -1));
        else
          ADD_FAILURE() << name << " holds an entry that is not a named number";
        lua_pop(L, 1);
      }
      EXPECT_EQ(live, it->second) << "tests/lua_surface.txt:" << line << ": the values of " << name;
    }
    lua_pop(L, 1);
  }
  for (const auto& [cls, line] : surface.hidden)
    EXPECT_FALSE(bind::ScriptMembers(lua.state(), cls).has_value())
        << "tests/lua_surface.txt:" << line << ": " << cls << " must not be visible to scripts";
}

// The folders whose every class the surface records, visible or hidden.
TEST(LuaSurface, EveryClassOfTheRecordedFoldersIsListed) {
  testkit::TestEngine test;
  redoubt::InstallGame();
  const Surface surface = ReadSurface();
  int seen = 0;
  for (const engine::ClassList* list : engine::ClassLists::Installed()) {
    if (list->folder != "startup" && list->folder != "resources" && list->folder != "net" && list->folder != "platform")
      continue;
    for (const engine::ClassList::Entry& entry : list->classes) {
      const std::string name(entry.info->name);
      ++seen;
      if (entry.lua)
        EXPECT_TRUE(surface.classes.count(name)) << list->folder << ": " << name << " reaches scripts but has no rows in tests/lua_surface.txt";
      else
        EXPECT_TRUE(surface.hidden.count(name)) << list->folder << ": " << name << " is host-only; list it as `" << name << " - hidden`";
    }
    for (const engine::EnumInfo& e : list->enums)
      EXPECT_TRUE(surface.enumValues.count(std::string(e.name))) << list->folder << ": enumeration " << e.name << " needs its values listed";
  }
  EXPECT_GT(seen, 40);
}

}  // namespace
