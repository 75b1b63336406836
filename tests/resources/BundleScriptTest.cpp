// Bundles as scripts load them: the bundle record they are handed is a script object, so the
// callbacks run and the manager's map can be read.
#include <gtest/gtest.h>

#include "bind/Lua.h"
#include "bind/LuaServer.h"
#include "engine/Log.h"
#include "resources/AppConfig.h"
#include "startup/HostClasses.h"
#include "tests/resources/ContentFixture.h"

namespace redoubt::testing {
namespace {

class BundleScriptTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    TextBundle("note", {"note"});
    InstallManifest();
    InstallClassLists();
    Engine();
    lua = std::make_unique<bind::LuaServer>();
    lua->Init();
  }
  void TearDown() override {
    lua.reset();
    ContentFixture::TearDown();
  }
  bool Global(const char* name) {
    lua_State* L = lua->state();
    lua_getglobal(L, name);
    bool v = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return v;
  }
  std::unique_ptr<bind::LuaServer> lua;
};

TEST_F(BundleScriptTest, LoadCallbacksReceiveTheBundleRecordAndTheMapReads) {
  engine::LogCapture log;
  ASSERT_TRUE(lua->RunString(R"LUA(
    AssetBundleManager.instance:LoadAB("note.ab", function(cache)
      direct = cache.ab ~= nil
      name = cache.abName
    end, function() failed = true end)
    Loader.LoadAssetBundle("note.ab", function(cache) viaLoader = cache.finish end, function() failed = true end)
  )LUA", "bundles"));
  ASSERT_TRUE(Engine().StepUntil([&] { return Global("direct") && Global("viaLoader"); }))
      << lua->lastError();
  EXPECT_FALSE(Global("failed"));
  ASSERT_TRUE(lua->RunString(R"(assert(name == QuobeALG.EncodeHexString("note") .. ".ab", name))", "name")) << lua->lastError();
  ASSERT_TRUE(lua->RunString(R"LUA(
    entries = 0
    for name, cache in pairs(AssetBundleManager.instance.abMap) do
      entries = entries + 1
      counted = cache.refCount == 2
    end
    assert(entries == 1, "entries " .. entries)
  )LUA", "map")) << lua->lastError();
  EXPECT_TRUE(Global("counted"));
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "not exported"));
}

TEST_F(BundleScriptTest, TheToolboxHandsOutTheInstalledManifestsNameLists) {
  AppConfig::instance->allLuaConfig = {"config/items", "config/heroes"};
  AppConfig::instance->allMediators = {"ui/login_mediator"};
  AppConfig::instance->allSpines = {"spine/dragon"};
  ASSERT_TRUE(lua->RunString(R"LUA(
    local c, m, s = LuaHelper.GetAllLuaConfigs(), LuaHelper.GetAllMediators(), LuaHelper.GetAllSpines()
    lists = #c == 2 and c[2] == "config/heroes" and m[1] == "ui/login_mediator" and s[1] == "spine/dragon"
  )LUA", "lists")) << lua->lastError();
  EXPECT_TRUE(Global("lists"));
}

}  // namespace
}  // namespace redoubt::testing
