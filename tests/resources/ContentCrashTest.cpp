// The installer against a killed process: a package and three hot updates built by the content tools,
// an install run by `redoubt script` and killed (SIGKILL) at random points, then a real boot by
// `redoubt run` whose launcher checks that the update folder is one content, whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/resources/HttpTestSupport.h"
#include "tests/resources/ToolRunner.h"
#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKills = redoubt::testing::kSanitized ? 20 : 24;  // sanitized processes start slowly

// Every boot says which content it found and whether the update folder verifies as one content.
constexpr const char* kLauncher = R"(
local folder = AssetBundlePathDefine.deCompressPath
local manifest = folder .. "/" .. QuobeALG.EncodeHexString(AppConfig.configAssetName) .. ".ab"
local whole = not LuaHelper.FileExists(manifest) or AppConfig.VerifyAssets(folder)
print(string.format("CONTENT %s %s", AppConfig.instance.version, whole and "OK" or "MIXED"))
Application.Quit(0)
)";

using redoubt::tools::RedoubtBinary;
using redoubt::tools::SpawnRedoubt;
using redoubt::tools::WaitForExit;

class ContentCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(RedoubtBinary())) GTEST_SKIP() << "the redoubt executable is not built";
    // A package of 1.0.100 and updates 1.0.101 and 1.0.102 that change every bundle, and 1.0.103
    // whose launcher does not even compile.
    const fs::path source = root_ / "content";
    testkit::WriteFile(source / "content.json", R"({"productName": "Crash", "identifier": "com.redoubt.crash",
      "version": "1.0.100", "ver": {"channel": "test"}, "bundles": {}})");
    testkit::WriteFile(source / "macro.lua", "-- nothing before the launcher\n");
    testkit::WriteFile(source / "scripts/launcher.lua", kLauncher);
    for (const auto& [name, version, seed] : {std::tuple{"a", "1.0.101", 1}, {"b", "1.0.102", 2}, {"c", "1.0.103", 3}}) {
      const fs::path overlay = root_ / ("overlay-" + std::string(name));
      testkit::WriteFile(overlay / "content.json", std::string(R"({"version": ")") + version + "\"}");
      for (int i = 0; i < kBundles; ++i)
        redoubt::testing::MakeFile(overlay / ("bundles/b" + std::to_string(i)) / "data.bytes", kBundleBytes,
                                   static_cast<uint32_t>(seed * 100 + i));
      if (std::string(name) == "c") testkit::WriteFile(overlay / "scripts/launcher.lua", "this is not Lua (");
      Run({"package", source.string(), (root_ / ("package-" + std::string(name))).string(), "--settings",
           (testkit::SourceDir() / "config/dev-settings.json").string(), "--update", overlay.string(), "--update-out",
           Update(name).string()});
      fs::remove(Update(name) / "update.json");  // the server's list, not content
    }
    for (int i = 0; i < kBundles; ++i)
      redoubt::testing::MakeFile(source / ("bundles/b" + std::to_string(i)) / "data.bytes", kBundleBytes,
                                 static_cast<uint32_t>(i));
    Run({"package", source.string(), package_.string(), "--settings",
         (testkit::SourceDir() / "config/dev-settings.json").string()});
    // The starting point of every case: update a installed and booted once.
    ASSERT_EQ(Install(Update("a"), installed_), 0);
    ASSERT_EQ(Boot(installed_), "CONTENT 1.0.101 OK");
  }

  fs::path Update(const std::string& name) const { return root_ / ("update-" + name); }
  void Run(const std::vector<std::string>& args) { ASSERT_EQ(WaitForExit(SpawnRedoubt(args, root_ / "tool.txt")), 0) << testkit::ReadFile(root_ / "tool.txt"); }
  std::vector<std::string> InstallArgs(const fs::path& update, const fs::path& data) {
    const fs::path script = root_ / "install.lua";
    testkit::WriteFile(script, "ContentInstaller.Install('" + update.string() +
                                   "', function(ok, message) print('INSTALL', ok, message); Application.Quit(ok and 0 or 1) end)\n");
    return {"script", script.string(), "--package", package_.string(), "--data", data.string(), "--timeout", "30"};
  }
  int Install(const fs::path& update, const fs::path& data) { return WaitForExit(SpawnRedoubt(InstallArgs(update, data))); }
  // Boots the package on `data`; the launcher's line, or the log's last lines when it did not run.
  std::string Boot(const fs::path& data, int frames = 60) {
    const fs::path output = root_ / "boot.txt";
    WaitForExit(SpawnRedoubt({"run", "--package", package_.string(), "--data", data.string(), "--frames", std::to_string(frames),
                "--timeout", "30"}, output));
    const std::string log = testkit::ReadFile(output);
    lastLog_ = log;
    const size_t at = log.find("CONTENT ");
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  }
  void CopyData(const fs::path& to) {
    fs::remove_all(to);
    fs::copy(installed_, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  static constexpr int kBundles = 16;
  static constexpr int64_t kBundleBytes = 1 << 20;
  testkit::TempDir root_;
  fs::path package_ = root_ / "package";
  fs::path installed_ = root_ / "installed";
  std::string lastLog_;
};

TEST_F(ContentCrashTest, AKilledInstallLeavesTheOldOrTheNewContentAndTheLauncherAlwaysRuns) {
  const fs::path data = root_ / "data";
  CopyData(data);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Install(Update("b"), data), 0);
  const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::mt19937 random(std::random_device{}());
  int olds = 0, news = 0;
  for (int kill = 0; kill <= kKills; ++kill) {
    // From at once to after the end; the last one is not killed at all.
    const double at = kill == 0 ? 0 : std::uniform_real_distribution<double>(0, 1.3 * whole)(random);
    CopyData(data);
    const pid_t pid = SpawnRedoubt(InstallArgs(Update("b"), data));
    if (kill < kKills) {
      std::this_thread::sleep_for(std::chrono::duration<double>(at));
      ::kill(pid, SIGKILL);
    }
    WaitForExit(pid);
    const std::string seen = Boot(data);
    SCOPED_TRACE("killed after " + std::to_string(at) + " s");
    if (seen == "CONTENT 1.0.101 OK") ++olds;
    else if (seen == "CONTENT 1.0.102 OK") ++news;
    else ADD_FAILURE() << "the boot found \"" << seen << "\": " << lastLog_;
  }
  std::printf("install of %d MiB in %.3f s; %d kills and one whole install: %d boots found the old content, %d the new\n",
              static_cast<int>(kBundles * kBundleBytes >> 20), whole, kKills, olds, news);
  EXPECT_GE(olds, 1);
  EXPECT_GE(news, 1);
}

TEST_F(ContentCrashTest, ContentWhoseLauncherFailsIsRolledBackAfterThreeBoots) {
  ASSERT_EQ(Install(Update("c"), installed_), 0);
  for (int boot = 1; boot <= 3; ++boot) {
    EXPECT_EQ(Boot(installed_, 10), "") << "boot " << boot << ": the broken launcher does not run";
    EXPECT_EQ(lastLog_.find("rolled back"), std::string::npos);
  }
  EXPECT_EQ(Boot(installed_), "CONTENT 1.0.101 OK");
  EXPECT_NE(lastLog_.find("content 1.0.103 did not reach the launcher in 3 boots; rolled back to content 1.0.101"),
            std::string::npos) << lastLog_;
  EXPECT_EQ(Boot(installed_), "CONTENT 1.0.101 OK");
}

}  // namespace
