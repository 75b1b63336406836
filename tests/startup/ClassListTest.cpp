// Every class declared in the host's headers is in a folder's class list, and so reaches each
// consumer it should: the registry by name, the authored classes (objects), and every Lua state
// (unless declared host-only). `redoubt classes` lists them all.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "bind/Lua.h"
#include "bind/LuaServer.h"
#include "engine/AuthoredValues.h"
#include "engine/ClassList.h"
#include "startup/BootScene.h"
#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;

namespace {

struct Declared {
  std::string file;
  bool hostOnly = false;
};

// Every REDOUBT_*CLASS declaration in a header of the host's folders (classes local to a .cpp file
// are that file's business).
std::map<std::string, Declared> DeclaredClasses() {
  static const std::regex declaration(R"(^\s*REDOUBT_(HOST_)?(PLAIN_)?CLASS\((\w+))");
  std::map<std::string, Declared> found;
  for (const char* folder : {"engine", "bind", "startup", "resources", "net", "platform", "ui", "animation", "map", "audio"}) {
    const fs::path root = testkit::SourceDir() / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::string line;
      std::smatch m;
      while (std::getline(in, line))
        if (std::regex_search(line, m, declaration))
          found[m[3]] = {fs::relative(entry.path(), testkit::SourceDir()).generic_string(), m[1].matched};
    }
  }
  return found;
}

class ClassListTest : public ::testing::Test {
 protected:
  void SetUp() override { redoubt::InstallGame(); }
  testkit::TestEngine test;
};

TEST_F(ClassListTest, EveryDeclaredClassReachesEachConsumer) {
  const auto declared = DeclaredClasses();
  ASSERT_GT(declared.size(), 60u);  // the scan found the headers
  bind::LuaServer lua;
  lua.Init();
  lua_State* L = lua.state();
  for (const auto& [name, where] : declared) {
    SCOPED_TRACE(name + " (" + where.file + ")");
    const engine::ClassInfo* info = engine::ClassRegistry::Find(name);
    ASSERT_NE(info, nullptr) << "not in its folder's class list";
    EXPECT_EQ(info->scriptVisible, !where.hostOnly);
    if (info->object) {
      EXPECT_NE(engine::AuthoredClasses::Find(name), nullptr) << "not authored";
    }
    lua_getglobal(L, name.c_str());
    if (where.hostOnly) {
      EXPECT_TRUE(lua_isnil(L, -1)) << "a host-only class is visible to scripts";
    } else {
      EXPECT_TRUE(lua_istable(L, -1)) << "not exported to Lua";
    }
    lua_pop(L, 1);
  }
}

TEST_F(ClassListTest, EachClassIsListedOnceAndTheCommandShowsThemAll) {
  std::multiset<std::string> listed;
  for (const engine::ClassList* list : engine::ClassLists::Installed())
    for (const auto& e : list->classes) listed.insert(std::string(e.info->name));
  for (const auto& name : listed) EXPECT_EQ(listed.count(name), 1u) << name << " is in two lists";

  const std::string command = (testkit::BinaryDir() / "app" / "redoubt").string() + " classes";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> shown;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (line.empty() || line[0] == ' ' || line[0] == '#' || line.rfind("enum ", 0) == 0) continue;
    shown.insert(line.substr(0, line.find_first_of(" \n")));
  }
  ASSERT_EQ(pclose(pipe), 0);
  for (const auto& [name, where] : DeclaredClasses()) EXPECT_TRUE(shown.count(name)) << name << " missing from `redoubt classes`";
}

}  // namespace
