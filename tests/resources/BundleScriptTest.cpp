// Bundles as scripts load them: the bundle record they are handed is a script object, so the
// callbacks run and the manager's map can be read.
#include <gtest/gtest.h>

#include "bind/Lua.h"
#include "bind/LuaServer.h"
#include "engine/Log.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundleManager.h"
#include "resources/QuobeALG.h"
#include "startup/HostClasses.h"
#include "tests/resources/ContentFixture.h"

namespace redoubt::testing {
namespace {

// Runs Lua chunks against the real manager. The chunks leave their results in Lua globals, which
// the C++ side reads back with Global() and Number() after stepping the engine until the callbacks
// have run.
class BundleScriptTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    TextBundle("note", {"note"});
    TextBundle("shared", {"shared_text"});
    TextBundle("first", {"first_text"}, {"shared"});
    TextBundle("second", {"second_text"});
    gone = TextBundle("gone", {"gone_text"});  // listed in the manifest, removed from disk by a test
    // Comes after the bundles are written, since the manifest lists what the package folder holds
    // at this moment. That is how "gone" stays listed after a test deletes its file.
    InstallManifest();
    InstallClassLists();
    Engine();
    lua = std::make_unique<bind::LuaServer>();
    lua->Init();
  }
  void TearDown() override {
    // The script state closes first, so what scripts still hold is let go before the base fixture
    // takes down the rest.
    lua.reset();
    ContentFixture::TearDown();
  }
  // A global that was never set is nil and reads as false. Expecting false therefore also passes
  // when the callback hasn't run, so tests wait for another result first.
  bool Global(const char* name) {
    lua_State* L = lua->state();
    lua_getglobal(L, name);
    bool v = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return v;
  }
  // Reads as 0 when the global is unset or isn't a number, so a counter can be polled before the
  // script has touched it.
  double Number(const char* name) {
    lua_State* L = lua->state();
    lua_getglobal(L, name);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
  std::unique_ptr<bind::LuaServer> lua;
  fs::path gone;
};

TEST_F(BundleScriptTest, LoadCallbacksReceiveTheBundleRecordAndTheMapReads) {
  engine::LogCapture log;
  // Requests the same bundle by both routes, the manager's own method and the Loader helper, so
  // the map must end with one entry counted twice.
  ASSERT_TRUE(lua->RunString(R"LUA(
    AssetBundleManager.instance:LoadAB("note.ab", function(cache)
      direct = cache.ab ~= nil
      name = cache.abName
    end, function() failed = true end)
    Loader.LoadAssetBundle("note.ab", function(cache) viaLoader = cache.finish end, function() failed = true end)
  )LUA", "bundles"));
  // `direct` turns true only when the record came with a bundle, and `viaLoader` only when the
  // record says it is finished, so this waits for both callbacks and checks their arguments in one
  // go.
  ASSERT_TRUE(Engine().StepUntil([&] { return Global("direct") && Global("viaLoader"); }))
      << lua->lastError();
  EXPECT_FALSE(Global("failed"));
  ASSERT_TRUE(lua->RunString(R"(assert(name == QuobeALG.EncodeHexString("note") .. ".ab", name))", "name")) << lua->lastError();
  // Walks the C++ map with pairs(). "note" has no dependencies, so one entry with a refCount of 2,
  // one per request, is the whole map.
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
  // Sets the lists directly on the installed manifest; the script must see these values through
  // LuaHelper. Lua counts from 1, so c[2] is the second element here.
  AppConfig::instance()->allLuaConfig = {"config/items", "config/heroes"};
  AppConfig::instance()->allMediators = {"ui/login_mediator"};
  AppConfig::instance()->allSpines = {"spine/dragon"};
  ASSERT_TRUE(lua->RunString(R"LUA(
    local c, m, s = LuaHelper.GetAllLuaConfigs(), LuaHelper.GetAllMediators(), LuaHelper.GetAllSpines()
    lists = #c == 2 and c[2] == "config/heroes" and m[1] == "ui/login_mediator" and s[1] == "spine/dragon"
  )LUA", "lists")) << lua->lastError();
  EXPECT_TRUE(Global("lists"));
}

TEST_F(BundleScriptTest, ScriptsReadAndWriteTheManifestsRemoteMap) {
  // The name is first shown not to be remote, so the later true can only come from the write. The
  // changed map is assigned back to the property and then checked twice: through isRemote on the
  // C++ side and by reading the property again.
  ASSERT_TRUE(lua->RunString(R"LUA(
    local config = AppConfig.instance
    local far = QuobeALG.EncodeHexString("far") .. ".ab"
    assert(not config:isRemote(far))
    local map = config.remoteMap
    map[far] = true
    config.remoteMap = map
    assert(config:isRemote(far), "the written map is the one isRemote reads")
    assert(config.remoteMap[far] == true)
  )LUA", "remote map")) << lua->lastError();
}

// The update step as scripts write it: read a downloaded manifest, compare the installed one with
// it, and verify the downloaded folder against it.
TEST_F(BundleScriptTest, ScriptsCompareTheInstalledManifestWithADownloadedOneAndVerifyTheFolder) {
  const fs::path update = root_ / "download";
  TextBundle("note", {"note", "news"}, {}, update);  // changed since the package
  TextBundle("second", {"second_text"}, {}, update);  // the same as the package's
  std::string error;
  // The downloaded folder gets a manifest of its own that lists just these two bundles. The ones
  // missing from it (first, shared, gone) must not appear in the comparison.
  const fs::path manifest = BuildManifest(ManifestOf(update), update, &error);
  ASSERT_FALSE(manifest.empty()) << error;
  const auto noteSize = static_cast<long long>(fs::file_size(update / (QuobeALG::EncodeHexString("note") + ".ab")));
  // The paths go into Lua long brackets, [[...]], where backslashes and quotes need no escaping.
  // Unload(false) frees the bundle but keeps the assets loaded from it, so `newer` can still be
  // compared afterwards. The results are globals because later chunks read them.
  ASSERT_TRUE(lua->RunString("folder, manifestFile = [[" + update.string() + "]], [[" + manifest.string() + R"LUA(]]
    local bundle = AssetBundle.LoadFromFile(manifestFile)
    local newer = bundle:LoadAsset(AppConfig.configAssetName, AppConfig)
    bundle:Unload(false)
    local diff = AppConfig.instance:Compare(newer)
    files, total = table.concat(diff.files, ","), diff.total
    sizes = diff.sizes
    verified = AppConfig.VerifyAssets(folder)
  )LUA", "update")) << lua->lastError();
  // Only the changed bundle is listed, followed by the manifest's own file. The manifest is
  // entered with a fixed size of 10000, not its size on disk, so a note of 700 bytes would give a
  // total of 10700.
  ASSERT_TRUE(lua->RunString(R"LUA(
    local note, manifest = QuobeALG.EncodeHexString("note") .. ".ab", QuobeALG.EncodeHexString("appconfig") .. ".ab"
    assert(files == note .. "," .. manifest, files)
    assert(sizes[2] == 10000)
  )LUA", "diff")) << lua->lastError();
  EXPECT_EQ(static_cast<long long>(Number("total")), noteSize + 10000);
  EXPECT_TRUE(Global("verified"));
  // A changed byte in a listed bundle fails the folder.
  const fs::path note = update / (QuobeALG::EncodeHexString("note") + ".ab");
  std::string bytes = testkit::ReadFile(note);
  // Flips the lowest bit of the last byte. The file keeps its length, so a check of sizes alone
  // would miss the change.
  bytes.back() = static_cast<char>(bytes.back() ^ 1);
  testkit::WriteFile(note, bytes);
  ASSERT_TRUE(lua->RunString("verified = AppConfig.VerifyAssets(folder)", "again")) << lua->lastError();
  EXPECT_FALSE(Global("verified"));
}

// A bundle in neither folder goes to the scripts' fetch hook with its file name; the file the hook
// hands back is loaded, and a hook that hands back nothing fails the load.
TEST_F(BundleScriptTest, TheFetchHookHandsBackADownloadedBundleOrNothing) {
  const fs::path fetched = root_ / "fetched" / gone.filename();
  fs::create_directories(fetched.parent_path());
  // Copied elsewhere before it is removed from the package folder, so the hook has a file to hand
  // back while the manager's own search fails.
  fs::copy_file(gone, fetched);
  fs::remove(gone);
  engine::LogCapture log;
  // This hook answers at once, from inside the callback: `handBack and fetchedPath or nil` gives
  // the path when handBack is true and nil otherwise. Load() resets both counters, so the second
  // half of the test can call it again.
  ASSERT_TRUE(lua->RunString("fetchedPath = [[" + fetched.string() + R"LUA(]]
    AssetBundleManager.instance.abLocalLoadFailedCallBack = function(wait)
      asked = wait.arg
      wait:TrigEvent(handBack and fetchedPath or nil)
    end
    function Load()
      comps, errors = 0, 0
      AssetBundleManager.instance:LoadAB("gone.ab", function(cache) comps = comps + 1; loaded = cache.ab ~= nil end,
                                         function() errors = errors + 1 end)
    end
    handBack = true
    Load()
  )LUA", "hook")) << lua->lastError();
  ASSERT_TRUE(Engine().StepUntil([&] { return Number("comps") + Number("errors") > 0; })) << lua->lastError();
  EXPECT_EQ(Number("comps"), 1);
  EXPECT_TRUE(Global("loaded"));
  // The hook receives the encoded file name, the same form UnLoadAB takes, so `asked` can be
  // passed straight on.
  ASSERT_TRUE(lua->RunString(R"LUA(
    assert(asked == QuobeALG.EncodeHexString("gone") .. ".ab", tostring(asked))
    AssetBundleManager.instance:UnLoadAB(asked)
  )LUA", "asked")) << lua->lastError();
  Engine().Step(2);
  // The bundle must be out of memory here. Otherwise the second Load() would be served from the
  // map and the hook wouldn't be asked.
  ASSERT_TRUE(AssetBundleManager::instance()->abMap.empty());

  ASSERT_TRUE(lua->RunString("handBack = false Load()", "nothing")) << lua->lastError();
  ASSERT_TRUE(Engine().StepUntil([&] { return Number("comps") + Number("errors") > 0; })) << lua->lastError();
  Engine().Step(2);
  EXPECT_EQ(Number("errors"), 1);
  EXPECT_EQ(Number("comps"), 0);
  EXPECT_TRUE(AssetBundleManager::instance()->abMap.empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "can't be loaded and the complete event will not be dispatched!"));
}

// A group hands its records to `comp` once, in the order asked for (dependencies loaded, not
// listed); a member that cannot be loaded fails the group once. Either way the caller gives the
// group back by its names.
TEST_F(BundleScriptTest, BundleGroupsCompleteInOrderOrFailOnce) {
  // "second" is asked for before "first", and "first" brings a dependency along, so records sorted
  // by name or listing "shared" would fail the checks.
  ASSERT_TRUE(lua->RunString(R"LUA(
    comps, errors = 0, 0
    Loader.LoadAssetBundleGroup({"second.ab", "first.ab"}, function(records)
      comps = comps + 1
      count = #records
      inOrder = records[1].abName == QuobeALG.EncodeHexString("second") .. ".ab"
            and records[2].abName == QuobeALG.EncodeHexString("first") .. ".ab"
      loaded = records[1].finish and records[2].finish and records[1].ab ~= nil and records[2].ab ~= nil
    end, function() errors = errors + 1 end)
  )LUA", "group")) << lua->lastError();
  ASSERT_TRUE(Engine().StepUntil([&] { return Number("comps") + Number("errors") > 0; })) << lua->lastError();
  // Keeps stepping after the first result, so a second call of either callback would be counted.
  Engine().Step(3);
  EXPECT_EQ(Number("comps"), 1);
  EXPECT_EQ(Number("errors"), 0);
  EXPECT_EQ(Number("count"), 2);
  EXPECT_TRUE(Global("inOrder"));
  EXPECT_TRUE(Global("loaded"));
  // Three entries are held: second, first and the dependency shared. Releasing the two names from
  // the group must free the third as well.
  ASSERT_TRUE(lua->RunString(R"LUA(
    local held = 0
    for name, cache in pairs(AssetBundleManager.instance.abMap) do held = held + 1 end
    assert(held == 3, "the two bundles and the dependency are held, not " .. held)
    Loader.UnLoadAssetBundle("second.ab")
    Loader.UnLoadAssetBundle("first.ab")
  )LUA", "release")) << lua->lastError();
  Engine().Step(2);
  EXPECT_TRUE(AssetBundleManager::instance()->abMap.empty());

  // `group` is Lua source for a table. It is pasted into the script that loads the group and again
  // into the one that releases it, so both use the same names.
  struct Case {
    const char* group;
    const char* why;
  } failures[] = {{R"({"first.ab", "gone.ab", "second.ab"})", "a listed bundle missing from disk"},
                  {R"({"first.ab", "unlisted.ab"})", "a bundle the manifest does not list"}};
  fs::remove(gone);
  for (const auto& c : failures) {
    engine::LogCapture log;
    ASSERT_TRUE(lua->RunString(std::string("comps, errors = 0, 0\nLoader.LoadAssetBundleGroup(") + c.group + R"LUA(,
        function() comps = comps + 1 end, function() errors = errors + 1 end)
    )LUA", "failing group")) << lua->lastError();
    // Waits for the error alone; the five frames after it would bring out a second error or a late
    // completion.
    ASSERT_TRUE(Engine().StepUntil([&] { return Number("errors") > 0; })) << c.why;
    Engine().Step(5);
    EXPECT_EQ(Number("errors"), 1) << c.why;
    EXPECT_EQ(Number("comps"), 0) << c.why;
    // A failed group doesn't roll back. "first" loaded and keeps the one reference taken for the
    // caller, which would leak if the caller didn't release the group.
    ASSERT_TRUE(lua->RunString(R"LUA(
      local first = AssetBundleManager.instance.abMap[QuobeALG.EncodeHexString("first") .. ".ab"]
      assert(first ~= nil and first.refCount == 1, "the member that loaded stays held for the caller")
    )LUA", "held")) << c.why << ": " << lua->lastError();
    // The caller gives a group back by its names, whether it completed or failed.
    ASSERT_TRUE(lua->RunString(std::string("for _, n in ipairs(") + c.group + ") do Loader.UnLoadAssetBundle(n) end",
                               "release")) << lua->lastError();
    Engine().Step(2);
    EXPECT_TRUE(AssetBundleManager::instance()->abMap.empty()) << c.why << ": released by its names, nothing stays";
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "not exported")) << c.why;
  }
}

}  // namespace
}  // namespace redoubt::testing
