// The Lua surface: every class and member scripts are written against, with its kind, checked against
// a live Lua state with every folder's class list. The rows are in tests/lua_surface.txt; a class
// there must show exactly its rows (nothing host-only leaks out), a class marked hidden must not be
// visible at all, and an enumeration is a table of named numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bind/Lua.h"
#include "bind/LuaServer.h"
#include "bind/Surface.h"
#include "startup/BootScene.h"
#include "tests/testkit/TestKit.h"

namespace {

struct Surface {
  std::map<std::string, std::map<std::string, std::string>> classes;  // class -> member -> kind
  std::map<std::string, int> hidden;                                  // class -> line
  std::map<std::string, int> enums;                                   // enumeration -> line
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
    if (member == "-" && kind == "enum") {
      s.enums[cls] = number;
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
    lua_pop(L, 1);
  }
  for (const auto& [cls, line] : surface.hidden)
    EXPECT_FALSE(bind::ScriptMembers(lua.state(), cls).has_value())
        << "tests/lua_surface.txt:" << line << ": " << cls << " must not be visible to scripts";
}

}  // namespace
