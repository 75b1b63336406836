// The boot on packages made by the package builder: the version cases, a missing manifest, the
// screen rules, the start of Lua after a restart, and the version label.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"
#include "resources/AppConfig.h"
#include "resources/AssetBundlePathDefine.h"
#include "resources/ContentTools.h"
#include "resources/PackageBuilder.h"
#include "startup/Begin.h"
#include "startup/BootScene.h"
#include "startup/LuaHelper.h"
#include "startup/RestartGuard.h"
#include "startup/SLuaEntry.h"
#include "startup/ShowVersionText.h"
#include "ui/layout/NotchAdjust.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
namespace fs = std::filesystem;

namespace {

// The global launcherFrame is the sign that Lua has run: LuaRan looks for it and LauncherFrame
// reads it. The printed line reaches the log, where a test can see which content version the
// scripts were given.
const char* kLauncher = R"(
  launcherFrame = Time.frameCount
  print("launcher ran with content " .. AppConfig.instance.version)
)";

// A content source folder: a launcher, a macro script, an empty bundle list.
void WriteContent(const fs::path& folder, const std::string& version) {
  // This version ends up in both app.json and the manifest. The two differ only when a test adds
  // an update or calls SetPackageVersion.
  testkit::WriteFile(folder / "content.json",
                     nlohmann::json{{"productName", "Boot Test"},
                                    {"identifier", "com.redoubt.boottest"},
                                    {"version", version},
                                    // nothing listens there: tracking posts fail quickly, on this machine
                                    {"ver", {{"logdata_url", {"http://127.0.0.1:9"}}}}}
                         .dump());
  testkit::WriteFile(folder / "macro.lua", "RELEASE = false");
  testkit::WriteFile(folder / "resources/TovrimaUserCenterConfig.asset",
                     R"({"class": "TovrimaUserCenter", "values": {"_appid": "boot-test"}})");
  testkit::WriteFile(folder / "scripts/launcher.lua", kLauncher);
}

std::string ReadKey() {
  return testkit::ReadFile(testkit::SourceDir() / "config/manifest-signing-key.DEVELOPMENT-ONLY.pem");
}

class BootTest : public ::testing::Test {
 protected:
  // The notch flag and the screen size are static and would carry over from an earlier test. 1080
  // by 1920 is well below the 2:1 limit, so the flag stays off unless a test changes the size.
  void SetUp() override {
    testkit::UseDevSettings();
    InstallGame();
    NotchAdjust::_isNotch = false;
    engine::Screen::SetSize(1080, 1920);
  }

  // Builds the package of content `version`, and (when `updateVersion` is given) an update of that
  // version placed in the data folder's update folder, as a finished download would leave it.
  void MakePackage(const std::string& version, const std::string& updateVersion = "") {
    WriteContent(root.path() / "content", version);
    PackageOptions options{root.path() / "content", package, testkit::SourceDir() / "config/dev-settings.json", ReadKey(), ""};
    BuildPackage(options);
    if (!updateVersion.empty()) {
      // The overlay holds nothing but a version, so the update is the package's content under
      // another number.
      testkit::WriteFile(root.path() / "overlay/content.json", nlohmann::json{{"version", updateVersion}}.dump());
      BuildUpdate(options, {root.path() / "overlay", root.path() / "update"});
      fs::create_directories(UpdateFolder());
      // Only bundles and .bytes files are taken over from the builder's output. copy_file throws
      // when the target exists, so the update folder must not already hold files of these names.
      for (auto& e : fs::directory_iterator(root.path() / "update"))
        if (e.path().extension() == ".ab" || e.path().extension() == ".bytes")
          fs::copy_file(e.path(), UpdateFolder() / e.path().filename());
    }
  }
  // Changes app.json alone. The manifest keeps the version it was built with, which is how a test
  // makes the two disagree.
  void SetPackageVersion(const std::string& version) {
    auto app = nlohmann::json::parse(testkit::ReadFile(package / "app.json"));
    app["version"] = version;
    testkit::WriteFile(package / "app.json", app.dump());
  }
  // The folder name is "android" in hexadecimal, the same below the data folder and below
  // StreamingAssets.
  fs::path UpdateFolder() const { return data.path() / "616e64726f6964"; }

  // Points the application at the package and boots until Lua has run or `frames` have passed.
  void Boot(int frames = 30) {
    auto& info = engine::Application::info();
    info.streamingAssetsPath = package / "StreamingAssets";
    info.resourcesPath = package / "Resources";
    info.persistentDataPath = data.path();
    // Read from app.json at each boot, so SetPackageVersion takes effect when it is called before
    // Boot.
    info.version = nlohmann::json::parse(testkit::ReadFile(package / "app.json"))["version"].get<std::string>();
    RegisterBootScene(test.engine(), [this] { ++boots; });
    // An engine that has already run frames needs the scene loaded explicitly. Doing so before the
    // first frame as well would load it twice and upset the boot count.
    if (engine::Time::frameCount() > 0) test.engine().scenes().LoadScene(0);  // the first frame loads it itself
    // The limit ends the wait for a boot that never reaches Lua.
    for (int i = 0; i < frames && !LuaRan(); ++i) test.Step();
  }
  bool LuaRan() {
    // The entry and its Lua state appear only late in the boot, so both are checked before the
    // state is used. Every frame of the wait comes through here.
    if (!SingtonMng::Contains<SLuaEntry>() || !SLuaEntry::instance()->lua) return false;
    lua_State* L = SLuaEntry::instance()->lua->state();
    lua_getglobal(L, "launcherFrame");
    bool ran = !lua_isnil(L, -1);
    // lua_getglobal pushes a value even when the global is nil, so one pop is always due; without
    // it the game's own stack would grow with each call.
    lua_pop(L, 1);
    return ran;
  }
  // Call only once LuaRan has returned true: neither the entry nor its Lua state is checked here.
  long LauncherFrame() {
    lua_State* L = SLuaEntry::instance()->lua->state();
    lua_getglobal(L, "launcherFrame");
    long frame = static_cast<long>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return frame;
  }

  // The order of these members matters. `package` is built from `root`, and `log` comes before
  // `test`, so it is listening when the engine is created and still there when the engine is
  // destroyed.
  testkit::TempDir root;
  fs::path package = root.path() / "package";
  testkit::TempDir data;
  engine::LogCapture log;
  testkit::TestEngine test;
  int boots = 0;
};

TEST_F(BootTest, ANewerHotUpdateIsKept) {
  // Same release 1.3 and build 207 against 200, so the downloaded manifest fits the package and no
  // restart is needed.
  MakePackage("1.3.200", "1.3.207");
  Boot();
  ASSERT_TRUE(LuaRan());
  EXPECT_EQ(boots, 1);
  EXPECT_EQ(AppConfig::instance()->version, "1.3.207");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "launcher ran with content 1.3.207"));
}

TEST_F(BootTest, StaleDownloadsAreClearedAndTheGameRestartsOnce) {
  struct Case {
    const char* name;
    std::string package, update;
  };
  // In the first case the release is the same but build 199 is below 200. In the second the build
  // 999 is far above 1, yet release 1.2 is not 1.3, so the higher build does not help.
  for (const Case& c : {Case{"older build", "1.3.200", "1.3.199"}, Case{"other release", "1.3.1", "1.2.999"}}) {
    SCOPED_TRACE(c.name);
    MakePackage(c.package, c.update);
    // Both cases run on one fixture, so the count has to start again.
    boots = 0;
    Boot();
    ASSERT_TRUE(LuaRan());
    // The first boot finds the unfitting manifest, clears the folder and asks for a restart; the
    // second finds only the package's manifest and goes on to Lua.
    EXPECT_EQ(boots, 2) << "one restart";
    EXPECT_EQ(AppConfig::instance()->version, c.package) << "after it, the package's own manifest";
    EXPECT_TRUE(fs::is_directory(UpdateFolder()));
    std::vector<std::string> left;
    for (auto& e : fs::recursive_directory_iterator(UpdateFolder()))
      if (e.is_regular_file()) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << "every downloaded file is gone, the folder stays: " << ::testing::PrintToString(left);
    // Removes the Lua entry of this round. If it stayed, LuaRan would be true at once in the next
    // round and Boot would not step at all.
    SingtonMng::Destroy();
    test.Step();
    // Otherwise files of this update could be copied along with those of the next.
    fs::remove_all(root.path() / "update");
  }
}

TEST_F(BootTest, APackageWhoseOwnManifestFailsTheCheckIsReportedAndBootsAnyway) {
  MakePackage("1.3.200");
  // The manifest stays at 1.3.200, so its release 1.3 does not match 1.4.
  SetPackageVersion("1.4.0");  // no update folder manifest to blame: restarting would change nothing
  Boot();
  ASSERT_TRUE(LuaRan());
  EXPECT_EQ(boots, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "does not fit the package version 1.4.0"));
}

TEST_F(BootTest, WithoutAManifestTheSplashStaysAndNothingElseRuns) {
  MakePackage("1.3.200");
  // No update was made either, so there is no second manifest to fall back on.
  fs::remove(package / "StreamingAssets/616e64726f6964" / AppConfig::BundleFileName());
  Boot(10);
  EXPECT_FALSE(LuaRan());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can not read app config, app can not run any more!"));
  // This line and the tracking event belong to later steps of the boot; their absence shows that
  // it stopped at the manifest.
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "SetResoulution:"));
  EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "post:Begin")) << "no tracking event";
  EXPECT_FALSE(SingtonMng::Contains<SLuaEntry>());
}

TEST_F(BootTest, AfterARestartLuaStartsInTheFrameOfTheTrackingEvent) {
  MakePackage("1.3.200");
  Boot();
  ASSERT_TRUE(LuaRan());
  long trackedAt = -1;
  // Added after the first boot, so the frame it records belongs to the boot that follows the
  // restart.
  int token = engine::Log::AddListener([&](const engine::LogEntry& e) {
    if (e.text == "post:Begin") trackedAt = engine::Time::frameCount();
  });
  LuaHelper::ReStart();  // carried out at the end of the next frame; the boot runs in the one after
  // Both conditions are needed: until the restart is carried out, the old Lua state is still there
  // and LuaRan alone would end the wait at once.
  for (int i = 0; i < 10 && !(boots == 2 && LuaRan()); ++i) test.Step();
  engine::Log::RemoveListener(token);
  ASSERT_TRUE(LuaRan());
  EXPECT_EQ(boots, 2);
  // Shows that the event was seen at all, since -1 is the starting value.
  EXPECT_GT(trackedAt, 0);
  EXPECT_EQ(LauncherFrame(), trackedAt) << "the SDKs were ready: Lua starts in the frame of the tracking event";
}

TEST_F(BootTest, RestartsForOneReasonAreBoundedAndTheGameCarriesOn) {
  MakePackage("1.3.200");
  Boot();
  ASSERT_TRUE(LuaRan());
  // Two calls more than the limit. The first kMaxInARow are carried out and the last two are
  // refused, each with one error, hence the count of 2 below. The expected message spells out the
  // 3, so a change of the limit has to change that text too.
  for (int restart = 1; restart <= RestartGuard::kMaxInARow + 2; ++restart) {
    LuaHelper::ReStart();  // as a launcher that installs and restarts at every boot would
    // A fixed number of frames, because a refused restart never raises the boot count that other
    // tests wait for.
    for (int i = 0; i < 10; ++i) test.Step();
    ASSERT_TRUE(LuaRan());
  }
  EXPECT_EQ(boots, 1 + RestartGuard::kMaxInARow);
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "The game restarted 3 times in a row (the scripts asked, content 1.3.200)"), 2);
  // Another reason is a restart of its own.
  const int before = boots;
  // The return value tells that the restart was accepted, although the limit for the scripts' own
  // reason has been reached.
  EXPECT_TRUE(LuaHelper::ReStartFor("the player changed the language"));
  for (int i = 0; i < 10 && boots == before; ++i) test.Step();
  EXPECT_EQ(boots, before + 1);
}

TEST_F(BootTest, TheNotchFlagIsSetOnlyForScreensTallerThanTwoToOne) {
  MakePackage("1.3.200");
  // The limit itself does not count as taller. The logged size follows from the width cap: 1080
  // becomes 900, and 2160 * 900 / 1080 is 1800.
  engine::Screen::SetSize(1080, 2160);  // exactly 2:1
  Boot();
  ASSERT_TRUE(LuaRan());
  EXPECT_FALSE(NotchAdjust::isNotch());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "SetResoulution:(900.0, 1800.0)"));
  engine::Screen::SetSize(1080, 2340);
  LuaHelper::ReStart();
  for (int i = 0; i < 10 && boots < 2; ++i) test.Step();
  // The wait ends as soon as the second boot is counted; one more frame lets that boot get as far
  // as the screen rules.
  test.Step();
  EXPECT_TRUE(NotchAdjust::isNotch());
}

TEST(BootRulesTest, ScaledSize) {
  struct Case {
    int w, h;
    const char* logged;
  };
  // The width is capped at 900 and the height follows in proportion: 1440 by 2560 gives 2560 * 900
  // / 1440 = 1600. A screen 720 wide is below the cap and keeps its size.
  for (const Case& c : {Case{1080, 1920, "(900.0, 1600.0)"}, Case{720, 1280, "(720.0, 1280.0)"},
                        Case{1440, 2560, "(900.0, 1600.0)"}, Case{1080, 2340, "(900.0, 1950.0)"}})
    EXPECT_EQ(engine::ToString(Begin::ScaledSize(c.w, c.h)), c.logged) << c.w << "x" << c.h;
}

TEST(BootRulesTest, VersionChecks) {
  struct Case {
    const char* manifest;
    const char* package;
    bool fits;
  };
  // A manifest fits when its first two parts equal the package's and its third is not lower; an
  // equal build is enough. A version without three numeric parts does not fit, whichever side it
  // is on: "1.3." has an empty third part, and the package "7" has only one.
  for (const Case& c : {Case{"1.3.207", "1.3.200", true}, Case{"1.3.200", "1.3.200", true},
                        Case{"1.3.199", "1.3.200", false}, Case{"1.2.999", "1.3.1", false},
                        Case{"1.3.x", "1.3.1", false}, Case{"13", "1.3.1", false}, Case{"1.3.", "1.3.1", false},
                        Case{"1.3.5", "7", false}})
    EXPECT_EQ(Begin::ManifestFitsPackage(c.manifest, c.package), c.fits) << c.manifest << " for " << c.package;
}

// The bracket shows the build of the running content next to the package version, so a player on
// package 1.3.200 with update 1.3.207 sees both numbers.
TEST(BootRulesTest, VersionLabels) {
  EXPECT_EQ(ShowVersionText::LabelText("1.3.200", "1.3.207"), "v1.3.200(207)");
  EXPECT_EQ(ShowVersionText::LabelText("1.3.200", ""), "v1.3.200") << "no manifest: no bracket";
  EXPECT_EQ(ShowVersionText::LabelText("1.3.200", "1.3"), "v1.3.200") << "fewer than three parts";
  EXPECT_EQ(ShowVersionText::LabelText("1.3.200", "1.3.207.9"), "v1.3.200(207)") << "the third part only";
}

}  // namespace
