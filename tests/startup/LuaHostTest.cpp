// The Lua host: BeginLua's order, the script loader's search, case variants, closing with the
// registry; the toolbox's listeners, input blocking and deferred restart.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/Application.h"
#include "engine/EventSystem.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/ScriptPacking.h"
#include "resources/CustomCryptograph.h"
#include "startup/HostSetup.h"
#include "startup/LuaHelper.h"
#include "startup/SLuaEntry.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
namespace fs = std::filesystem;

namespace {

// Runs the Lua start-up code against throwaway folders: scripts are packed to disk under hex
// names, then found and run through SLuaEntry. The fixture points the application paths at fresh
// temporary folders, and the script tests fill the decompress folder or the built-in Resources
// with what they need. The later tests need no script files: they drive the registry teardown and
// LuaHelper's callbacks and restart flag, stepping the test engine because teardown, restart and
// key events take effect during a frame.
class LuaHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::UseDevSettings();
    auto& info = engine::Application::info();
    info.streamingAssetsPath = package / "StreamingAssets";
    info.resourcesPath = package / "Resources";
    info.persistentDataPath = data.path();
    InstallHost();
    fs::create_directories(info.streamingAssetsPath);
    // CaseName is static and outlives a test, so it is reset both here and in TearDown; a leftover
    // "x" would make the next test prefer variant scripts.
    SLuaEntry::CaseName = "base";
  }
  void TearDown() override { SLuaEntry::CaseName = "base"; }

  // Stores a script where the loader looks for it: slashes become dots, the dotted name becomes
  // hex, and the source is packed with the script key. A script named "bad" would be written as
  // 626164.bytes.
  void Script(const fs::path& folder, const std::string& name, const std::string& source) {
    std::string pointed = name;
    std::replace(pointed.begin(), pointed.end(), '/', '.');
    testkit::WriteFile(folder / (QuobeALGHex(pointed) + ".bytes"), PackScriptBytes(source, CustomCryptograph::ScriptKey()));
  }
  static std::string QuobeALGHex(const std::string& s) {
    std::string hex;
    char buf[8];
    for (unsigned char c : s) {
      std::snprintf(buf, sizeof buf, "%04x", c);  // ASCII names: one UTF-16 unit per byte
      // Four digits are printed and the first two skipped, so 'u' prints as "0075" and adds "75"
      // to the name.
      hex += buf + 2;
    }
    return hex;
  }
  // Expects nil, a boolean, a string or a number, because lua_tostring returns null for other
  // types. The text is copied before the stack is emptied, since Lua's pointer is only sure to
  // stay valid while the value is on the stack.
  std::string Global(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    std::string v = lua_isnil(L, -1)       ? "nil"
                    : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                           : lua_tostring(L, -1);
    lua_settop(L, 0);
    return v;
  }
  fs::path DecompressFolder() const { return AssetBundlePathDefine::deCompressPath(); }

  testkit::TempDir root;
  // Built from root, so root must stay declared above it.
  fs::path package = root.path() / "package";
  testkit::TempDir data;
  testkit::TestEngine test;
};

TEST_F(LuaHostTest, BeginLuaRunsTheMacroThenSetsReleaseThenRunsTheLauncher) {
  testkit::WriteFile(package / "StreamingAssets/macro.bytes",
                     PackScriptBytes("RELEASE = false; macroChunk = debug.getinfo(1, 'S').source; order = 'macro'",
                                     CustomCryptograph::MacroKey()));
  // Appends to the text the macro left in order: had the macro not run first, order would be nil
  // and the concatenation would raise an error.
  Script(package / "Resources", "launcher", "launcherSawRelease = RELEASE; order = order .. ',launcher'");
  SLuaEntry* entry = SLuaEntry::instance();
  entry->BeginLua();
  lua_State* L = entry->lua->state();
  EXPECT_EQ(Global(L, "macroChunk"), "@tmp") << "the chunk named tmp (messages read \"tmp:1: ...\")";
  EXPECT_EQ(Global(L, "order"), "macro,launcher");
  EXPECT_EQ(Global(L, "launcherSawRelease"), "true") << "RELEASE is true whatever the macro set";
  EXPECT_EQ(entry->luaEncodePaths, std::vector<std::string>{AssetBundlePathDefine::deCompressPath()});
}

TEST_F(LuaHostTest, TheLoaderPrefersTheUpdateFolderThenTheBuiltInScripts) {
  Script(package / "Resources", "ui/login", "return 'builtin'");
  SLuaEntry::instance()->StartState();
  auto builtin = SLuaEntry::LoaderDel("ui/login");
  ASSERT_TRUE(builtin);
  EXPECT_EQ(engine::ToText(*builtin), "return 'builtin'");
  EXPECT_TRUE(fs::exists(package / "Resources/75692e6c6f67696e.bytes")) << "ui.login in hex";

  Script(DecompressFolder(), "ui/login", "return 'update'");
  EXPECT_EQ(engine::ToText(*SLuaEntry::LoaderDel("ui/login")), "return 'update'");
  EXPECT_FALSE(SLuaEntry::LoaderDel("ui/missing"));

  SLuaEntry::CaseName = "x";
  EXPECT_EQ(engine::ToText(*SLuaEntry::LoaderDel("ui/login")), "return 'update'") << "no variant: the base script";
  // The variant lies in the built-in folder while a base copy lies in the update folder, so its
  // win shows that the case name outranks the folder order.
  Script(package / "Resources", "case/case_x/ui/login", "return 'variant'");
  EXPECT_EQ(engine::ToText(*SLuaEntry::LoaderDel("ui/login")), "return 'variant'");
}

TEST_F(LuaHostTest, ADamagedScriptFailsAsAScriptError) {
  testkit::WriteFile(DecompressFolder() / (QuobeALGHex("bad") + ".bytes"), "not a packed script");
  SLuaEntry* entry = SLuaEntry::instance();
  entry->StartState();
  engine::LogCapture log;
  // The failure has to come back as RunString's false result with a message in lastError, not as a
  // C++ exception.
  EXPECT_FALSE(entry->lua->RunString("require('bad')", "=test"));
  EXPECT_FALSE(entry->lua->lastError().empty());
}

TEST_F(LuaHostTest, DestroyingTheRegistryClosesTheStateAndUninstallsTheLoader) {
  SLuaEntry* entry = SLuaEntry::instance();
  entry->StartState();
  EXPECT_TRUE(bind::HasScriptLoader());
  SingtonMng::Destroy();
  test.Step();
  EXPECT_FALSE(SingtonMng::Contains<SLuaEntry>());
  EXPECT_FALSE(bind::HasScriptLoader());
}

TEST_F(LuaHostTest, MarkReStartWaitsForTheToolboxServiceThenRestartsOnItsNextFrame) {
  int boots = 0;
  test.engine().scenes().Register(0, "Boot", [&] { ++boots; });
  test.Step();
  EXPECT_EQ(boots, 1);
  LuaHelper::MarkReStart();
  test.Step(3);
  EXPECT_EQ(boots, 1) << "no LuaHelper service yet: nothing happens";

  int updates = 0;
  LuaHelper::ListenUpdate([&] { ++updates; });
  // The request made above has outlasted three frames without a service; once the entry exists, it
  // is acted on.
  SLuaEntry::instance();
  test.Step();  // the service's frame: listeners, then the restart request
  test.Step();
  EXPECT_EQ(boots, 2);
  EXPECT_FALSE(LuaHelper::isMarkRestart);
  EXPECT_FALSE(SingtonMng::Contains<SLuaEntry>()) << "the restart destroyed the scene services";
  int before = updates;
  test.Step(2);
  EXPECT_EQ(updates, before) << "listeners go with the service";
}

TEST_F(LuaHostTest, EscapeListenersRespectBlockedInput) {
  auto* es = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  int esc = 0, enter = 0;
  LuaHelper::ListenEsc([&] { ++esc; });
  LuaHelper::ListenEnter([&] { ++enter; });
  // Holds the key for one frame and releases it for another, so a later press of the same key
  // counts as a new one.
  auto press = [&](engine::KeyCode key) {
    test.engine().input().FeedKey(key, true);
    test.Step();
    test.engine().input().FeedKey(key, false);
    test.Step();
  };
  press(engine::KeyCode::Escape);
  press(engine::KeyCode::Return);
  EXPECT_EQ(esc, 1);
  EXPECT_EQ(enter, 1);
  LuaHelper::CloseInput();
  EXPECT_FALSE(es->enabled()) << "the UI event dispatcher is disabled";
  press(engine::KeyCode::Escape);
  EXPECT_EQ(esc, 1);
  LuaHelper::OpenInput();
  EXPECT_TRUE(es->enabled());
  press(engine::KeyCode::Escape);
  EXPECT_EQ(esc, 2);
}

}  // namespace
